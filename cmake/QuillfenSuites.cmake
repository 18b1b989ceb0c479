# Run as a script after a test executable is linked (cmake -P): lists its tests and writes one
# ctest per suite class, "<prefix><Suite>", that runs the suite's tests in one process. Value-
# and type-parameterised instances ("Inst/Suite.", "Suite/0.") join their suite class's test.
# One process per suite instead of one per test case: starting a sanitised process costs more
# than most tests.
#
# Variables: EXE, PREFIX, OUT (the ctest file written), WORKDIR, TIMEOUT, EXTRA_ARGS (a list).

execute_process(COMMAND "${EXE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKDIR}"
                TIMEOUT 60
                RESULT_VARIABLE result
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    file(REMOVE "${OUT}")
    message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# Suite lines start in column 0 and end with '.', test lines are indented; a "# ..." comment may
# follow either. Only the suite names are taken: comments may hold brackets, which lists treat
# specially.
string(REGEX MATCHALL "(^|\n)[^ \n#][^ \n]*\\." suites "${listing}")
set(classes)
foreach(listed IN LISTS suites)
    string(STRIP "${listed}" listed)
    string(REGEX REPLACE "\\.$" "" listed "${listed}")
    # "Inst/Suite" and "Suite/0" name the class "Suite".
    if(listed MATCHES "^([^/]+/)?([^/]+)/[0-9]+$")
        set(class "${CMAKE_MATCH_2}")
    elseif(listed MATCHES "^[^/]+/([^/]+)$")
        set(class "${CMAKE_MATCH_1}")
    else()
        set(class "${listed}")
    endif()
    if(NOT DEFINED filter_${class})
        list(APPEND classes "${class}")
        set(filter_${class} "${listed}.*")
    else()
        string(APPEND filter_${class} ":${listed}.*")
    endif()
endforeach()

set(script "# Written by cmake/QuillfenSuites.cmake from ${EXE} --gtest_list_tests.\n")
foreach(class IN LISTS classes)
    set(name "${PREFIX}${class}")
    set(args "[==[--gtest_filter=${filter_${class}}]==]")
    foreach(arg IN LISTS EXTRA_ARGS)
        string(APPEND args " [==[${arg}]==]")
    endforeach()
    string(APPEND script "add_test([==[${name}]==] [==[${EXE}]==] ${args})\n")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
                         "TIMEOUT ${TIMEOUT})\n")
endforeach()
if(NOT classes)
    string(APPEND script "add_test([==[${PREFIX}NOT_LISTED]==] [==[${EXE}]==] --gtest_list_tests)\n")
    string(APPEND script "set_tests_properties([==[${PREFIX}NOT_LISTED]==] PROPERTIES WILL_FAIL TRUE)\n")
endif()
file(WRITE "${OUT}" "${script}")
