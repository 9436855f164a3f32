# nibdec_options: the warnings and sanitizers every target of the project
# builds with. Link it PRIVATE into each target.
add_library(nibdec_options INTERFACE)

target_compile_options(nibdec_options INTERFACE
  -Wall -Wextra -Wpedantic
  -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wcast-qual
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  -Wnon-virtual-dtor -Woverloaded-virtual)

if(NIBDEC_WERROR)
  target_compile_options(nibdec_options INTERFACE -Werror)
endif()

if(NIBDEC_SANITIZE)
  target_compile_options(nibdec_options INTERFACE
    -fsanitize=${NIBDEC_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(nibdec_options INTERFACE -fsanitize=${NIBDEC_SANITIZE})
endif()
