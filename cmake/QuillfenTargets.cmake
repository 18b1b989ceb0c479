# Helpers that keep every subsystem's targets alike.

# With QF_UNITY each target compiles its sources in batches of 8, one unit per batch, in the order
# listed: the headers (GoogleTest's above all) are parsed once per batch instead of once per file.
# The sources stay one class per file. What a file declares at file scope (anonymous namespaces,
# static functions, using-directives, macros) is seen by the files after it in its batch: two
# such helpers of one name in one library fail to compile: give them names of their own. A test
# file that shares such names with others of its suite is marked SKIP_UNITY_BUILD_INCLUSION in
# its suite's CMakeLists.txt and compiles alone.
#
# The units are written here, not by CMake's UNITY_BUILD, whose units include each source by its
# absolute path: that text differs in every checkout, so the compiler cache could not take a
# unit of a clone at another path straight from its text. These name each source relative to the
# unit (build/qf_unity/<target>_<n>.cxx), and the prefix map turns that back into the path
# from the checkout's root for __FILE__.
function(qf_unity target)
    if(QF_UNITY)
        # Every source of a unit is an included file, so the compiler takes a class of a file's
        # anonymous namespace (a test fixture) for one defined in a header and warns.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
        # The unit's sources as the compiler names them: through the compiler cache, which runs it
        # on paths relative to the build folder, and without it; the last matching map applies.
        qf_unity_root(to_root)
        target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${CMAKE_BINARY_DIR}/qf_unity/${to_root}/="
                                                 "-fmacro-prefix-map=qf_unity/${to_root}/=")
        # At the end of the directory, when its CMakeLists.txt has marked what compiles alone.
        cmake_language(EVAL CODE "cmake_language(DEFER CALL qf_write_unity_units [[${target}]])")
    endif()
endfunction()

# The checkout's root as a unit names it: "../.." and the like.
function(qf_unity_root out)
    file(RELATIVE_PATH path "${CMAKE_BINARY_DIR}/qf_unity" "${CMAKE_SOURCE_DIR}")
    string(REGEX REPLACE "/$" "" path "${path}")
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

function(qf_write_unity_units target)
    set(unit_folder "${CMAKE_BINARY_DIR}/qf_unity")
    qf_unity_root(to_root)
    get_target_property(sources ${target} SOURCES)
    set(kept)
    set(batch)
    set(units)
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE)
        get_filename_component(extension "${source}" LAST_EXT)
        get_source_file_property(alone "${source}" SKIP_UNITY_BUILD_INCLUSION)
        file(RELATIVE_PATH from_root "${CMAKE_SOURCE_DIR}" "${path}")
        if(NOT extension MATCHES "^\\.(cpp|cc|cxx)$" OR alone OR from_root MATCHES "^\\.\\./")
            list(APPEND kept "${source}")
            continue()
        endif()
        list(APPEND batch "${from_root}")
        list(LENGTH batch size)
        if(size EQUAL 8)
            list(LENGTH units number)
            qf_write_unity_unit("${unit_folder}/${target}_${number}.cxx" "${to_root}" ${batch})
            list(APPEND units "${unit_folder}/${target}_${number}.cxx")
            set(batch)
        endif()
    endforeach()
    if(batch)
        list(LENGTH units number)
        qf_write_unity_unit("${unit_folder}/${target}_${number}.cxx" "${to_root}" ${batch})
        list(APPEND units "${unit_folder}/${target}_${number}.cxx")
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${units})
endfunction()

# Writes the unit only when its text changed, so a new configure rebuilds nothing.
function(qf_write_unity_unit unit to_root)
    set(text "// Written by cmake/QuillfenTargets.cmake (qf_unity).\n")
    foreach(source IN LISTS ARGN)
        string(APPEND text "#include \"${to_root}/${source}\"\n")
    endforeach()
    if(EXISTS "${unit}")
        file(READ "${unit}" old)
        if(old STREQUAL text)
            return()
        endif()
    endif()
    file(WRITE "${unit}" "${text}")
endfunction()

# qf_test_code(target): the target is code only the tests run. QF_TEST_OPTIMIZE (scripts/test
# sets -O0) compiles it without the optimiser: most of a test unit's compile time is the
# optimiser's work on the expanded test macros, and the code under test keeps the build type's
# level, so the sanitizers see the same library code. The optimiser's own warnings come from
# the library and executable builds.
function(qf_test_code target)
    if(QF_TEST_OPTIMIZE)
        target_compile_options(${target} PRIVATE ${QF_TEST_OPTIMIZE})
    endif()
endfunction()

# qf_add_library(<name> SOURCES ... DEPENDS ...): one static library per subsystem, with
# src/ as the include root so that includes read "core/String.h".
function(qf_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    qf_unity(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# qf_add_test_suite(<subsystem> SOURCES ... DEPENDS ...): one GoogleTest executable per
# subsystem, <subsystem>_tests, registered with ctest one test per suite class ("core.StringTest"),
# each run as one process. It links the library it tests and the tests/support level its helpers
# need; helpers of its own sit beside its sources.
function(qf_add_test_suite subsystem)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    set(exe ${subsystem}_tests)
    add_executable(${exe} ${ARG_SOURCES})
    qf_unity(${exe})
    qf_test_code(${exe})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
    # QF_TEST_REPEAT runs each test that many times in its process, so state kept once per
    # process must survive a second run.
    set(extra)
    if(QF_TEST_REPEAT GREATER 1)
        set(extra --gtest_repeat=${QF_TEST_REPEAT})
    endif()
    # The suites are listed when the executable is linked (qf_suites.cmake); ctest reads the
    # list through a file that stands in for it until then.
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake)
    add_custom_command(TARGET ${exe} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${exe}> -D PREFIX=${subsystem}.
                -D OUT=${list_file} -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D TIMEOUT=600
                "-D EXTRA_ARGS=${extra}" -P ${PROJECT_SOURCE_DIR}/cmake/QuillfenSuites.cmake
        BYPRODUCTS ${list_file}
        VERBATIM)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_include.cmake)
    file(WRITE ${include_file}
         "if(EXISTS [==[${list_file}]==])\n"
         "    include([==[${list_file}]==])\n"
         "else()\n"
         "    add_test([==[${subsystem}.NOT_BUILT]==] [==[${exe}-NOT_BUILT]==])\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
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
        qf_test_code(fuzz_${name})
        target_link_libraries(fuzz_${name} PRIVATE fuzz_replay_main)
        add_test(NAME fuzz.${name}.replay
                 COMMAND fuzz_${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
        set_tests_properties(fuzz.${name}.replay PROPERTIES TIMEOUT 300)
    endif()
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPENDS})
endfunction()
