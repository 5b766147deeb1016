# Project-wide compile flags: warnings always on, errors in CI, optional sanitizers.
add_compile_options(-Wall -Wextra)
if(CW_WERROR)
  add_compile_options(-Werror)
endif()
if(CW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CW_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Every library a fuzz target links is instrumented too: without coverage
  # the fuzzer cannot find its way into the code under test, and without the
  # sanitizers a bad read there goes unnoticed. The targets add the fuzzer
  # runtime themselves.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
