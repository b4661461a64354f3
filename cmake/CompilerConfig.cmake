# Private compile settings that every target of the project links.
add_library(vantor_compile_config INTERFACE)
target_compile_options(vantor_compile_config INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
target_include_directories(vantor_compile_config INTERFACE ${PROJECT_SOURCE_DIR})
if(VANTOR_WERROR)
  target_compile_options(vantor_compile_config INTERFACE -Werror)
endif()
if(VANTOR_SANITIZE)
  target_compile_options(vantor_compile_config INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(vantor_compile_config INTERFACE -fsanitize=address,undefined)
endif()
if(VANTOR_BUILD_FUZZ)
  # Coverage for every library the fuzz targets link; the targets add libFuzzer's main.
  target_compile_options(vantor_compile_config INTERFACE -fsanitize=fuzzer-no-link)
endif()
