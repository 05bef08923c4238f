# One sanitizer configuration for the whole build, so that every object in a test binary
# (GoogleTest included) is instrumented the same way.
if(ZENTARIA_SANITIZER STREQUAL "address")
  set(_zentaria_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(ZENTARIA_SANITIZER STREQUAL "thread")
  set(_zentaria_san -fsanitize=thread -fno-omit-frame-pointer)
  # ThreadSanitizer does not model memory fences. Asio's handler fences order nothing that its
  # own locks do not already order in this project (each io_context runs on one thread), so they
  # are left out of this build rather than hiding races behind unmodelled fences.
  add_compile_definitions(ASIO_DISABLE_FENCED_BLOCK)
elseif(NOT ZENTARIA_SANITIZER STREQUAL "")
  message(FATAL_ERROR "ZENTARIA_SANITIZER must be '', 'address' or 'thread', not '${ZENTARIA_SANITIZER}'")
endif()

if(ZENTARIA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZENTARIA_FUZZ needs clang (libFuzzer)")
  endif()
  set(_zentaria_san -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
endif()

if(_zentaria_san)
  add_compile_options(${_zentaria_san})
  add_link_options(${_zentaria_san})
endif()
