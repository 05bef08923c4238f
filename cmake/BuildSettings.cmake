# Settings a publisher chooses when it builds its launcher. They are compiled into a generated
# header, so the shipped program reads no file or variable of its own for them.
set(ZENTARIA_SITE_URL "https://www.zentaria.example" CACHE STRING
    "The product web site that the launcher's \"Site\" button opens (an https URL)")
set(ZENTARIA_LAUNCH_TOKEN "q7m2x9k4v8c1n5b3z6w0ht" CACHE STRING
    "The token the game client expects as its one argument: 22 lower-case letters and digits")

include(${CMAKE_CURRENT_LIST_DIR}/SiteUrl.cmake)
zentaria_site_url_problem("${ZENTARIA_SITE_URL}" _zentaria_site_problem)
if(_zentaria_site_problem)
  message(FATAL_ERROR "ZENTARIA_SITE_URL must be an https URL, not '${ZENTARIA_SITE_URL}': ${_zentaria_site_problem}")
endif()
if(NOT ZENTARIA_LAUNCH_TOKEN MATCHES "^[a-z0-9]+$")
  message(FATAL_ERROR "ZENTARIA_LAUNCH_TOKEN must be 22 lower-case letters and digits")
endif()
string(LENGTH "${ZENTARIA_LAUNCH_TOKEN}" _zentaria_token_length)
if(NOT _zentaria_token_length EQUAL 22)
  message(FATAL_ERROR "ZENTARIA_LAUNCH_TOKEN must be 22 lower-case letters and digits, not ${_zentaria_token_length} characters")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/core/build_settings.h @ONLY)
