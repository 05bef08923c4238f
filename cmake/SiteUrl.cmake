# zentaria_site_url_problem(URL OUT) sets OUT to why URL cannot be the product site's address, or
# to "" when it can be. The address is handed to the system's handler of web addresses as one
# argument, so it must be an https URL made of printable ASCII alone, with no blank, quote or
# backslash anywhere that could split it or change what the handler does with it.
function(zentaria_site_url_problem url out)
  if(NOT url MATCHES "^[!-~]+$")
    set(problem "it holds a blank, a control character or a letter outside ASCII")
  elseif(url MATCHES "[\"'`\\\\<>]")
    set(problem "it holds a quote, a backslash or an angle bracket")
  elseif(NOT url MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?([/?#].*)?$")
    set(problem "it is not an https URL with a host name")
  else()
    set(problem "")
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()
