# The build's check of the product site's address, case by case: cmake -P site_url_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/SiteUrl.cmake)

# Each case: the address, then "ok" or the start of the reason it is refused.
set(cases
  "https://www.zentaria.example|ok"
  "https://www.example.com/tr/oyun?ref=launcher#top|ok"
  "https://127.0.0.1:8443/a%20b|ok"
  "https://www.example.com/a b|it holds a blank"
  "https://www.example.com/a\tb|it holds a blank"
  "https://www.example.com/\"&calc|it holds a quote"
  "https://www.example.com/'x'|it holds a quote"
  "https://www.example.com\\x|it holds a quote"
  "https://www.örnek.com|it holds a blank"
  "http://www.example.com|it is not an https URL"
  "https://|it is not an https URL"
  "https://user@www.example.com|it is not an https URL"
  "file:///C:/x|it is not an https URL"
  "|it holds a blank")
set(failures 0)
foreach(entry IN LISTS cases)
  string(FIND "${entry}" "|" bar REVERSE)
  string(SUBSTRING "${entry}" 0 ${bar} url)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${entry}" ${start} -1 expected)
  string(REPLACE "\\t" "\t" url "${url}")
  zentaria_site_url_problem("${url}" problem)
  if(expected STREQUAL "ok")
    set(good FALSE)
    if(problem STREQUAL "")
      set(good TRUE)
    endif()
  else()
    string(FIND "${problem}" "${expected}" found)
    set(good FALSE)
    if(found EQUAL 0)
      set(good TRUE)
    endif()
  endif()
  if(NOT good)
    message(SEND_ERROR "'${url}': expected '${expected}', got '${problem}'")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} site address cases failed")
endif()
