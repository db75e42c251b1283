# lumitra_add_test(NAME name SOURCES ... LIBS ...)
# A GoogleTest executable whose tests are discovered one by one, so ctest can
# run them in parallel. Tests that start built programs find them through
# LUMITRA_BIN_DIR.
function(lumitra_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "LUMITRA_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QT_QPA_PLATFORM=offscreen;LUMITRA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      TIMEOUT 120)
endfunction()
