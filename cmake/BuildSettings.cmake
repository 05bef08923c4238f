# Settings a publisher chooses when it builds its launcher. They are compiled into a generated
# header, so the shipped program reads no file or variable of its own for them.
set(ZENTARIA_SITE_URL "https://www.zentaria.example" CACHE STRING
    "The product web site that the launcher's \"Site\" button opens (an https URL)")
set(ZENTARIA_LAUNCH_TOKEN "q7m2x9k4v8c1n5b3z6w0ht" CACHE STRING
    "The token the game client expects as its one argument: 22 lower-case letters and digits")
set(ZENTARIA_PUBLISHER_KEYS "" CACHE STRING
    "Zero to three public keys, separated by commas, that must sign the manifest: each the base64 of a 65-byte uncompressed ECDSA P-256 point; empty: no signature is asked for")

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

# The publisher's keys, as C++ string literals for the generated header.
# A value that is not empty must be keys and only keys: one that holds only separators and blanks
# (what "$PRIMARY,$BACKUP" becomes when both are unset) would build a launcher that asks for no
# signature at all.
string(STRIP "${ZENTARIA_PUBLISHER_KEYS}" _zentaria_keys)
string(REPLACE "," ";" _zentaria_keys "${_zentaria_keys}")
list(TRANSFORM _zentaria_keys STRIP)
list(LENGTH _zentaria_keys _zentaria_key_count)
set(_zentaria_key_number 0)
foreach(_zentaria_key IN LISTS _zentaria_keys)
  math(EXPR _zentaria_key_number "${_zentaria_key_number} + 1")
  if(_zentaria_key STREQUAL "")
    message(FATAL_ERROR "ZENTARIA_PUBLISHER_KEYS: key ${_zentaria_key_number} is empty: every item between commas must be a key (leave the whole setting empty for a launcher that asks for no signature)")
  endif()
endforeach()
if(_zentaria_key_count GREATER 3)
  message(FATAL_ERROR "ZENTARIA_PUBLISHER_KEYS holds ${_zentaria_key_count} keys: at most 3")
endif()
set(ZENTARIA_PUBLISHER_KEY_COUNT ${_zentaria_key_count})
set(ZENTARIA_PUBLISHER_KEY_LITERALS "")
if(_zentaria_key_count GREATER 0)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_publisher_keys.py ${_zentaria_keys}
                  OUTPUT_VARIABLE _zentaria_key_problem OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _zentaria_keys_bad)
  if(_zentaria_keys_bad)
    message(FATAL_ERROR "ZENTARIA_PUBLISHER_KEYS: ${_zentaria_key_problem}")
  endif()
  list(TRANSFORM _zentaria_keys PREPEND "\"")
  list(TRANSFORM _zentaria_keys APPEND "\"")
  list(JOIN _zentaria_keys ", " ZENTARIA_PUBLISHER_KEY_LITERALS)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/core/build_settings.h @ONLY)
