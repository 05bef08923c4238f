# A cross build finds no packages for its target, but Asio and nlohmann/json are header-only and
# the same on every platform: their headers are taken from the build machine's /usr/include, by
# links in a folder of their own (never /usr/include itself, whose C library headers are the
# build machine's).
set(ZENTARIA_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-header-libraries)
file(MAKE_DIRECTORY ${ZENTARIA_HOST_HEADERS})
foreach(entry IN ITEMS asio asio.hpp nlohmann)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "/usr/include/${entry} is missing (Debian packages libasio-dev and nlohmann-json3-dev)")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${ZENTARIA_HOST_HEADERS}/${entry} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${ZENTARIA_HOST_HEADERS})
