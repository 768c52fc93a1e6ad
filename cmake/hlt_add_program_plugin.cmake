# hlt_add_program_plugin(NAME SOURCES ...)
# One of the program's own Qt plugins (see src/core/program_plugin.h): a module built beside
# the executables and loaded through QPluginLoader on first use, so that a start does not load
# the heavy library it wraps.
function(hlt_add_program_plugin name)
  add_library(${name} MODULE ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE QT_PLUGIN)
  target_link_libraries(${name} PRIVATE Qt6::Core hlt_warnings)
  set_target_properties(${name} PROPERTIES PREFIX "lib" LIBRARY_OUTPUT_DIRECTORY ${HLT_OUTPUT_DIR})
  # Whatever links the core can load the plugin once the core is built.
  add_dependencies(helintong_core ${name})
  # Installed beside the executables (cmake/install.cmake).
  set_property(GLOBAL APPEND PROPERTY HLT_PROGRAM_PLUGINS ${name})
endfunction()
