# quorbit_add_test(NAME SOURCES ... LIBRARIES ... [GUI])
# One Qt Test executable registered with CTest. Every test runs with a fixed
# locale, and GUI tests on the offscreen platform so no display is needed.
function(quorbit_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBRARIES" ${ARGN})
  set(support ${CMAKE_SOURCE_DIR}/tests/support/test_env.cpp)
  if("quorbit_ui" IN_LIST ARG_LIBRARIES)
    list(APPEND support ${CMAKE_SOURCE_DIR}/tests/support/alert_recorder.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES} ${support})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} Qt6::Test)
  target_compile_definitions(${name} PRIVATE
    QUORBIT_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUORBIT_FIXTURES_BIN="${CMAKE_SOURCE_DIR}/tests/fixtures/bin"
    QUORBIT_BUILD_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set(env "LANG=C.UTF-8;LC_ALL=C.UTF-8;LANGUAGE=")
  if(ARG_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
