# Sanitized builds, each in a build directory of its own:
#   ZENOBRA_SANITIZE  every target under AddressSanitizer and
#                     UndefinedBehaviorSanitizer (make sanitize);
#   ZENOBRA_FUZZ      the same with clang's coverage for libFuzzer, and the
#                     targets of tests/fuzz built as fuzzers (make fuzz).
option(ZENOBRA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZENOBRA_FUZZ "Build the fuzz targets with libFuzzer (clang), sanitized" OFF)
if(ZENOBRA_SANITIZE OR ZENOBRA_FUZZ)
  set(ZENOBRA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${ZENOBRA_SANITIZER_FLAGS})
  add_link_options(${ZENOBRA_SANITIZER_FLAGS})
endif()
if(ZENOBRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZENOBRA_FUZZ needs clang's libFuzzer: configure with CXX=clang++ CC=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
