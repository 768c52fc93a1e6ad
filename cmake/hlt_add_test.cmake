# hlt_add_test(NAME tst_x SOURCES a.cpp ... [GUI] [LIBS ...])
# Builds one Qt Test executable and registers it with CTest. Tests link the core library;
# GUI tests link the widget library as well. Every test runs offscreen on a throw-away data
# folder (tests/support sets APPDATA to a temporary folder).
function(hlt_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE helintong_ui)
  endif()
  target_link_libraries(${T_NAME} PRIVATE hlt_test_support helintong_core Qt6::Test hlt_warnings ${T_LIBS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HLT_BIN_DIR=${HLT_OUTPUT_DIR};HLT_TEST_PLUGIN_DIR=${HLT_OUTPUT_DIR};HLT_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 300)
endfunction()
