# report_problems(WHAT ERRORS): for the check scripts run with cmake -P.
# Prints each problem of ERRORS (one a line) on a line of its own as written,
# then fails with "WHAT: N problem(s)". FATAL_ERROR alone would wrap a problem
# at about 80 columns, wherever the folder's path puts the break.
function(report_problems what errors)
    if(NOT errors)
        return()
    endif()
    string(REGEX MATCHALL "[^\n]+" problems "${errors}")
    list(LENGTH problems count)
    foreach(problem ${problems})
        message(NOTICE "${problem}")
    endforeach()
    message(FATAL_ERROR "${what}: ${count} problem(s)")
endfunction()
