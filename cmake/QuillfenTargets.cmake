# Helpers that keep every subsystem's targets alike.

# qf_add_library(<name> SOURCES ... DEPENDS ...): one static library per subsystem, with
# src/ as the include root so that includes read "core/String.h".
function(qf_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# qf_add_test_suite(<subsystem> SOURCES ... DEPENDS ...): one GoogleTest executable per
# subsystem, <subsystem>_tests, registered with ctest test by test. It links the library it tests
# and the tests/support level its helpers need; helpers of its own sit beside its sources.
function(qf_add_test_suite subsystem)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    set(exe ${subsystem}_tests)
    add_executable(${exe} ${ARG_SOURCES})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
    include(GoogleTest)
    # QF_TEST_REPEAT runs each test that many times in its process, so state kept once per
    # process must survive a second run.
    set(repeat)
    if(QF_TEST_REPEAT GREATER 1)
        set(repeat EXTRA_ARGS --gtest_repeat=${QF_TEST_REPEAT})
    endif()
    gtest_discover_tests(${exe} TEST_PREFIX "${subsystem}." DISCOVERY_TIMEOUT 60 ${repeat}
                         PROPERTIES TIMEOUT 300)
endfunction()

# qf_add_test_support(<name> HEADERS ... DEPENDS ...): one header-only level of tests/support/,
# included as "testsupport/<header>", linking what its headers use.
function(qf_add_test_support name)
    cmake_parse_arguments(ARG "" "" "HEADERS;DEPENDS" ${ARGN})
    add_library(${name} INTERFACE ${ARG_HEADERS})
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS} GTest::gtest)
endfunction()

# qf_add_benchmark(<name> SOURCES ... DEPENDS ...): a Google Benchmark program under bench/.
function(qf_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(bench_${name} ${ARG_SOURCES})
    target_link_libraries(bench_${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# qf_add_fuzzer(<name> SOURCES ... DEPENDS ...): a libFuzzer target when QF_FUZZ is on;
# otherwise a plain program that replays fuzz/corpus/<name>/ and runs as a ctest.
function(qf_add_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    if(QF_FUZZ)
        add_executable(fuzz_${name} ${ARG_SOURCES})
        target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    else()
        add_executable(fuzz_${name} ${ARG_SOURCES})
        target_link_libraries(fuzz_${name} PRIVATE fuzz_replay_main)
        add_test(NAME fuzz.${name}.replay
                 COMMAND fuzz_${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
        set_tests_properties(fuzz.${name}.replay PROPERTIES TIMEOUT 300)
    endif()
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPENDS})
endfunction()
