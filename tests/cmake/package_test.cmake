# What a publisher installs: cmake -DBUILD=DIR -P package_test.cmake, on a built tree.
#  1. `cmake --install` lays out the launcher and the publisher's tools in bin/.
#  2. `cpack -G DEB` makes a package of the tools alone; unpacked into a root of its own with
#     `dpkg -x`, its tools run from there: the manifest builder writes the manifest of a folder,
#     the server starts far enough to refuse an unknown option.
if(NOT BUILD)
  message(FATAL_ERROR "usage: cmake -DBUILD=DIR -P package_test.cmake")
endif()
set(work "${BUILD}/package-test")  # left after a failure, to look into
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${status}\n${output}")
  endif()
endfunction()

function(expect_files folder)
  file(GLOB_RECURSE found RELATIVE "${folder}" "${folder}/*")
  list(SORT found)
  if(NOT found STREQUAL ARGN)
    message(FATAL_ERROR "${folder} holds [${found}], expected [${ARGN}]")
  endif()
endfunction()

# 1. The installed layout.
run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${work}/prefix")
expect_files("${work}/prefix" bin/zentaria-devserver bin/zentaria-launcher bin/zentaria-mkmanifest
             bin/zentaria-sitecheck)

# 2. The package, unpacked and used.
run(${CMAKE_CPACK_COMMAND} -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${work}/package")
file(GLOB packages "${work}/package/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found [${packages}]")
endif()
execute_process(COMMAND dpkg-deb --field ${packages} Package Depends OUTPUT_VARIABLE fields)
if(NOT fields MATCHES "Package: zentaria-publisher-tools\n" OR NOT fields MATCHES "Depends: [^\n]*libc6" OR
   NOT fields MATCHES "Depends: [^\n]*libcurl4 \\(>= ")
  message(FATAL_ERROR "unexpected package fields:\n${fields}")
endif()
run(dpkg -x ${packages} "${work}/root")
expect_files("${work}/root" usr/bin/zentaria-devserver usr/bin/zentaria-mkmanifest usr/bin/zentaria-sitecheck)

file(WRITE "${work}/game/veri/harita.pak" "harita\n")
run("${work}/root/usr/bin/zentaria-mkmanifest" "${work}/game" "http://127.0.0.1:8080/oyun/")
file(READ "${work}/game/filelist.json" manifest)
file(SHA256 "${work}/game/veri/harita.pak" digest)
string(JSON name GET "${manifest}" files 0 name)
string(JSON sha256 GET "${manifest}" files 0 sha256)
string(JSON url GET "${manifest}" files 0 url)
if(NOT name STREQUAL "veri/harita.pak" OR NOT sha256 STREQUAL digest OR
   NOT url STREQUAL "http://127.0.0.1:8080/oyun/veri/harita.pak")
  message(FATAL_ERROR "unexpected manifest:\n${manifest}")
endif()

foreach(tool IN ITEMS zentaria-devserver zentaria-sitecheck)
  execute_process(COMMAND "${work}/root/usr/bin/${tool}" --no-such-option
                  RESULT_VARIABLE status ERROR_VARIABLE usage)
  if(NOT status EQUAL 2 OR NOT usage MATCHES "^usage: ${tool} ")
    message(FATAL_ERROR "${tool} from the package: status ${status}\n${usage}")
  endif()
endforeach()

file(REMOVE_RECURSE "${work}")
