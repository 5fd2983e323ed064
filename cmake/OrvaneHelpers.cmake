# orvane_add_gtest(NAME SOURCES src... [LIBS lib...] [LABELS label...] [SHARDS n])
# One CTest entry per test program; labels select suites (concurrency runs under TSan).
# SHARDS n makes n entries NAME/1 ... NAME/n instead, each running its share of the tests by
# GoogleTest's own sharding, so a long program runs on n cores and every test still runs once.
function(orvane_add_gtest name)
  cmake_parse_arguments(T "" "SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(_env "ORVANE_BUILD_DIR=${CMAKE_BINARY_DIR};ORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR};${ORVANE_SANITIZER_ENV}")
  if(NOT T_SHARDS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${_env}")
    return()
  endif()
  math(EXPR _last "${T_SHARDS} - 1")
  foreach(_shard RANGE ${_last})
    math(EXPR _number "${_shard} + 1")
    add_test(NAME ${name}/${_number} COMMAND ${name})
    set_tests_properties(${name}/${_number} PROPERTIES LABELS "${T_LABELS}"
      ENVIRONMENT "${_env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${_shard}")
  endforeach()
endfunction()
