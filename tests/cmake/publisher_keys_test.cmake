# The build's check of the publisher's keys: the checker on each case, then the project itself
# configured with a key that is no point on the curve (which must fail, saying so in one line) and
# with two sound keys (which must land in the generated header).
#   cmake -DSOURCE=... -DWORK=... -DPYTHON=... -P publisher_keys_test.cmake
set(primary "BCMT11mRCM06kNA0wF/Lsxj5dlH95k10XxePIFCgGcUwPlj8uZGysjlLSAupKQ98v0wqa7I+zd6RNAfp4aRmYM4=")
set(backup "BO9rSMb1kCl6/ATBymNixCyaf2l+IEagrEu1HJyGiiXIqIQA9o1AEVWZfzZSoVrZE+je4qs4KrIeUp5JMNsblvA=")
set(off_curve "BCMT11mRCM06kNA0wF/Lsxj5dlH95k10XxePIFCgGcUwPlj8uZGysjlLSAupKQ98v0wqa7I+zd6RNAfp4aRmYM8=")
# Each case: the keys (';' between them), then "ok" or the start of the line that refuses them.
set(cases
  "${primary}|ok"
  "${primary}\;${backup}|ok"
  "${off_curve}|key 1 (BCMT11mRCM06...): it is no point on the P-256 curve"
  "${primary}\;${off_curve}|key 2 (BCMT11mRCM06...): it is no point on the P-256 curve"
  "BCMT11mRCM06kNA0wF/Lsxj5dlH95k10XxePIFCgGcUwPlj8uZGysjlLSAupKQ98v0wqa7I+zd6RNAfp4aRmYA==|key 1 (BCMT11mRCM06...): it is 64 bytes"
  "AiMT11mRCM06kNA0wF/Lsxj5dlH95k10XxePIFCgGcUwPlj8uZGysjlLSAupKQ98v0wqa7I+zd6RNAfp4aRmYM4=|key 1 (AiMT11mRCM06...): it is 65 bytes, not"
  "BP//////////////////////////////////////////Plj8uZGysjlLSAupKQ98v0wqa7I+zd6RNAfp4aRmYM4=|key 1 (BP//////////...): it is no point"
  "not a key!|key 1 (not a key!...): it is not base64"
  "BCMT11mRCM06kNA0wF/Lsxj5dlH95k10XxePIFCgGcUwPlj8uZGysjlLSAupKQ98v0wqa7I+zd6RNAfp4aRmYM5=|key 1 (BCMT11mRCM06...): it is not base64 as written out")
set(failures 0)
foreach(entry IN LISTS cases)
  string(FIND "${entry}" "|" bar REVERSE)
  string(SUBSTRING "${entry}" 0 ${bar} keys)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${entry}" ${start} -1 expected)
  execute_process(COMMAND ${PYTHON} ${SOURCE}/cmake/check_publisher_keys.py ${keys}
                  OUTPUT_VARIABLE problem OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE bad)
  if(expected STREQUAL "ok")
    if(bad OR NOT problem STREQUAL "")
      message(SEND_ERROR "'${keys}': expected ok, got '${problem}'")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${problem}" "${expected}" found)
    if(NOT bad OR NOT found EQUAL 0)
      message(SEND_ERROR "'${keys}': expected '${expected}', got '${problem}'")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()

# The whole configuration, the launcher and tools alone.
set(configure ${CMAKE_COMMAND} -S ${SOURCE} -G Ninja -DZENTARIA_BUILD_TESTS=OFF -DZENTARIA_WITH_GUI=OFF)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${configure} -B ${WORK}/bad "-DZENTARIA_PUBLISHER_KEYS=${primary},${off_curve}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE bad)
string(REGEX REPLACE "[ \n]+" " " flat "${err}")  # CMake wraps a message's lines
string(FIND "${flat}" "ZENTARIA_PUBLISHER_KEYS: key 2 (BCMT11mRCM06...): it is no point on the P-256 curve" found)
if(NOT bad OR found EQUAL -1)
  message(SEND_ERROR "a key off the curve did not fail the configuration with its line:\n${err}")
  math(EXPR failures "${failures} + 1")
endif()
execute_process(COMMAND ${configure} -B ${WORK}/good "-DZENTARIA_PUBLISHER_KEYS=${primary}, ${backup}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE bad)
file(READ ${WORK}/good/generated/core/build_settings.h header)
string(FIND "${header}" "std::array<std::string_view, 2> publisherKeys{\"${primary}\", \"${backup}\"}" found)
if(bad OR found EQUAL -1)
  message(SEND_ERROR "two sound keys did not configure into the header:\n${err}")
  math(EXPR failures "${failures} + 1")
endif()
# Separators and blanks without a key fail, as a launcher without keys is an unsigned one.
foreach(separators IN ITEMS "," " , " ",," "${primary}," ",${primary}")
  execute_process(COMMAND ${configure} -B ${WORK}/separators "-DZENTARIA_PUBLISHER_KEYS=${separators}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE bad)
  string(REGEX REPLACE "[ \n]+" " " flat "${err}")
  string(FIND "${flat}" "ZENTARIA_PUBLISHER_KEYS: key " found)
  string(FIND "${flat}" " is empty: every item between commas must be a key" empty)
  if(NOT bad OR found EQUAL -1 OR empty EQUAL -1)
    message(SEND_ERROR "'${separators}' did not fail the configuration as an empty key:\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
  file(REMOVE_RECURSE ${WORK}/separators)
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} publisher key cases failed")
endif()
