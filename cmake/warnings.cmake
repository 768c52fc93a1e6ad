# One interface target carries the project's warning flags; every target of ours links it.
add_library(hlt_warnings INTERFACE)
target_compile_options(hlt_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -Wno-unused-parameter>)
