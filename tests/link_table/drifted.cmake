# What the build has: b links c where the table says a, and d has no row.
set(TARGETS a b c d)
foreach(target ${TARGETS})
    set(${target}_TYPE STATIC_LIBRARY)
    set(${target}_FOLDER ${target})
endforeach()
set(b_PUBLIC c)
set(LIBRARIES a b c d)
