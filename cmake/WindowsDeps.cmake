# The MinGW cross build's Windows libraries: libcurl on Schannel, Qt and zstd, in the folder
# scripts/windows-deps builds outside the source tree. When that
# folder is complete the whole launcher is built; without it, the core alone, and a line says so.
# ZENTARIA_WINDOWS_CORE_ONLY builds the core alone even where the libraries are, as a machine
# without them would (CI builds it so, so that this configuration keeps building).
option(ZENTARIA_WINDOWS_CORE_ONLY "Build the core alone, without libcurl and Qt, whether or not they are built" OFF)
set(missing ${ZENTARIA_WINDOWS_CORE_ONLY})
if(NOT missing)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-deps --path
                  OUTPUT_VARIABLE deps OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE missing)
endif()
if(missing)
  message(STATUS "Windows libraries not built (scripts/windows-deps): building the core without libcurl and Qt")
  set_property(CACHE ZENTARIA_WITH_HTTP PROPERTY VALUE OFF)
  set_property(CACHE ZENTARIA_WITH_GUI PROPERTY VALUE OFF)
  set(ZENTARIA_WINDOWS_DEPS "" CACHE INTERNAL "")
  return()
endif()
message(STATUS "Windows libraries: ${deps}")
if(NOT ZENTARIA_WINDOWS_DEPS STREQUAL deps)
  # Found for the first time in this build folder: everything is built from now on.
  set_property(CACHE ZENTARIA_WITH_HTTP PROPERTY VALUE ON)
  set_property(CACHE ZENTARIA_WITH_GUI PROPERTY VALUE ON)
endif()
set(ZENTARIA_WINDOWS_DEPS "${deps}" CACHE INTERNAL "")
list(APPEND CMAKE_FIND_ROOT_PATH ${deps}/qt ${deps}/curl ${deps}/zstd)
# Qt's build tools (moc, rcc, uic) are the build machine's, of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
# Static libraries only: zlib (Debian's MinGW build, under the toolchain's root).
set(ZLIB_USE_STATIC_LIBS ON)
