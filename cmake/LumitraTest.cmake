# lumitra_add_test(NAME name SOURCES ... LIBS ...)
# A GoogleTest executable whose tests are discovered one by one, so ctest can
# run them in parallel. Its main sets LUMITRA_BIN_DIR (the built programs),
# LUMITRA_SOURCE_DIR and QT_QPA_PLATFORM=offscreen unless already set.
add_library(lumitra_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp)
target_link_libraries(lumitra_test_main PUBLIC GTest::gtest)
target_compile_definitions(lumitra_test_main PRIVATE
  LUMITRA_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
  LUMITRA_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

function(lumitra_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} lumitra_test_main GTest::gtest Threads::Threads)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
