# cmake -DSOURCE=DIR -DPATTERN=REGEX -P any_path.cmake
#
# Runs the must-fail include-graph check from copies of its script and fixture
# at roots of 10 to 120 characters (every fifth length), as clones in different
# folders would, and fails unless each run fails with output that PATTERN (the
# must-fail test's own expression) matches. Where a message wraps depends on
# the length of the paths in it.
cmake_minimum_required(VERSION 3.25)

string(RANDOM LENGTH 5 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 tag)
set(failures "")
foreach(length RANGE 10 120 5)
    # /tmp/ plus a name that brings the root to the length.
    math(EXPR padding "${length} - 10")
    string(REPEAT "p" ${padding} pad)
    set(root /tmp/${tag}${pad})
    string(LENGTH "${root}" actual)
    if(NOT actual EQUAL length OR EXISTS ${root})
        message(FATAL_ERROR "cannot make a fresh root of ${length} characters: ${root}")
    endif()
    file(MAKE_DIRECTORY ${root}/cmake ${root}/tests)
    file(COPY ${SOURCE}/cmake/CheckIncludeGraph.cmake ${SOURCE}/cmake/ReportProblems.cmake
         DESTINATION ${root}/cmake)
    file(COPY ${SOURCE}/tests/include_graph DESTINATION ${root}/tests)
    execute_process(
        COMMAND ${CMAKE_COMMAND}
                -DMANIFEST=${root}/tests/include_graph/unlinked.cmake
                -DROOT=${root}/tests/include_graph
                -P ${root}/cmake/CheckIncludeGraph.cmake
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    file(REMOVE_RECURSE ${root})
    if(result EQUAL 0)
        string(APPEND failures "at ${length} characters the check passed\n")
    elseif(NOT out MATCHES "${PATTERN}")
        string(APPEND failures "at ${length} characters the output did not match:\n${out}\n")
    endif()
endforeach()

if(failures)
    message(NOTICE "${failures}")
    message(FATAL_ERROR "the must-fail check depends on the clone's path")
endif()
message(STATUS "the must-fail check fails as expected from roots of 10 to 120 characters")
