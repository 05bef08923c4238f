# Warnings are errors on the project's own targets; third-party code keeps its own flags.
function(zentaria_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /utf-8)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
  endif()
  if(MINGW)
    # What MSVC's /W4 would refuse: the C runtime calls it deprecates (C4996) and a local that
    # shadows another (C4456 to C4459), so the MSVC build stays clean without an MSVC here.
    target_compile_definitions(${target} PRIVATE __MINGW_MSVC_COMPAT_WARNINGS)
    target_compile_options(${target} PRIVATE -Wshadow)
  endif()
endfunction()
