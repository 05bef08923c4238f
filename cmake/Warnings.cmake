# Warnings are errors on the project's own targets; third-party code keeps its own flags.
function(zentaria_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /utf-8)
  else()
    # A name that shadows another (what MSVC's /W4 refuses as C4456 to C4459), a polymorphic class
    # without a virtual destructor, a function with external linkage that no header declares.
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wshadow -Wnon-virtual-dtor
                                             -Wmissing-declarations)
  endif()
  if(MINGW)
    # What MSVC's /W4 would refuse of the C runtime: the calls it deprecates (C4996), so the MSVC
    # build stays clean without an MSVC here.
    target_compile_definitions(${target} PRIVATE __MINGW_MSVC_COMPAT_WARNINGS)
  endif()
endfunction()
