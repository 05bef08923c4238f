# zstd, the format of the chunks the launcher downloads and the publisher's tool writes, as one
# target for every build: zentaria::zstd (target_link_libraries(X PUBLIC zentaria::zstd)). It
# carries zstd.h (as a system header) and the library:
#   - on Linux, Debian's libzstd-dev, the shared library (its CMake configuration);
#   - in the MinGW cross build, the static library scripts/windows-deps built from Debian's source
#     of the same version, so the launcher imports no zstd DLL;
#   - with vcpkg (MSVC), its zstd port, the static library where the triplet gives one.
# The cross build of the core alone (no Windows libraries) has no zstd, and no zentaria::zstd.
if(CMAKE_CROSSCOMPILING AND WIN32 AND NOT ZENTARIA_WINDOWS_DEPS)
  return()
endif()
find_package(zstd 1.5 CONFIG REQUIRED)
if(WIN32 AND TARGET zstd::libzstd_static)
  set(zentaria_zstd_library zstd::libzstd_static)
elseif(TARGET zstd::libzstd_shared)
  set(zentaria_zstd_library zstd::libzstd_shared)
elseif(TARGET zstd::libzstd_static)
  set(zentaria_zstd_library zstd::libzstd_static)
else()
  message(FATAL_ERROR "zstd's CMake configuration (${zstd_DIR}) names no zstd::libzstd_shared or zstd::libzstd_static")
endif()
add_library(zentaria_zstd INTERFACE)
target_link_libraries(zentaria_zstd INTERFACE ${zentaria_zstd_library})
add_library(zentaria::zstd ALIAS zentaria_zstd)
message(STATUS "zstd ${zstd_VERSION}: ${zentaria_zstd_library} (${zstd_DIR})")
