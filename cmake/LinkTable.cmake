# Writes what every target of the project links, publicly and privately, to a
# manifest, and adds the test that holds docs/architecture.md's table of
# targets against it (CheckLinkTable.cmake). Included after every target is
# made, beside IncludeGraph.cmake, whose include_graph_targets it uses.

include_graph_targets(${PROJECT_SOURCE_DIR} link_table_targets)
set(manifest "")
set(libraries "")
foreach(target ${link_table_targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
        continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    # A static library's private links reach its users as $<LINK_ONLY:...>.
    set(public "")
    foreach(link ${interface})
        if(NOT link MATCHES "^\\$<LINK_ONLY:")
            list(APPEND public ${link})
        endif()
    endforeach()
    set(private "")
    foreach(link ${links})
        if(NOT link IN_LIST public)
            list(APPEND private ${link})
        endif()
    endforeach()
    if(type STREQUAL "EXECUTABLE")
        set(private ${links})
        set(public "")
    endif()
    # Every library of the product has its row; the tests' helpers, the
    # benchmarks' and the fuzzers' may.
    if(type MATCHES "_LIBRARY$" AND NOT target STREQUAL "project_options"
       AND NOT folder MATCHES "^(tests|benchmarks|fuzz)(/|$)")
        list(APPEND libraries ${target})
    endif()
    string(APPEND manifest
        "list(APPEND TARGETS [==[${target}]==])\n"
        "set([==[${target}_TYPE]==] [==[${type}]==])\n"
        "set([==[${target}_FOLDER]==] [==[${folder}]==])\n"
        "set([==[${target}_PUBLIC]==] [==[${public}]==])\n"
        "set([==[${target}_PRIVATE]==] [==[${private}]==])\n")
endforeach()
string(APPEND manifest "set(LIBRARIES [==[${libraries}]==])\n")
file(WRITE ${PROJECT_BINARY_DIR}/link_table.cmake "${manifest}")

add_test(NAME architecture_links
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/link_table.cmake
            -DDOC=${PROJECT_SOURCE_DIR}/docs/architecture.md
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLinkTable.cmake)
# The check must be able to fail: a made-up table that says b links a, where
# b links c, and that forgets the library d.
add_test(NAME architecture_links_refuses_a_drifted_table
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_SOURCE_DIR}/tests/link_table/drifted.cmake
            -DDOC=${PROJECT_SOURCE_DIR}/tests/link_table/drifted.md
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLinkTable.cmake)
set_tests_properties(architecture_links_refuses_a_drifted_table PROPERTIES
    PASS_REGULAR_EXPRESSION "b links \\[c\\] \\(public\\), the table says \\[a\\].*d has no row in the table")
