# Writes what every target of the project declares (its folder, sources,
# include directories and the targets it links) to a manifest, and adds the
# test that holds each #include "..." against those links.

function(include_graph_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        include_graph_targets(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(include_graph_dir target out)
    get_target_property(dir ${target} SOURCE_DIR)
    set(${out} ${dir} PARENT_SCOPE)
endfunction()

# A target's wings: the folders under its own that it puts on the include path
# of those that link it (prepare/read/, prepare/fit/, ...), one target in a
# few rooms.
function(include_graph_wings target out)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
    set(wings "")
    foreach(include ${includes})
        if(include MATCHES "^${dir}/")
            list(APPEND wings ${include})
        endif()
    endforeach()
    set(${out} ${wings} PARENT_SCOPE)
endfunction()

include_graph_targets(${PROJECT_SOURCE_DIR} all_targets)
set(manifest "")
foreach(target ${all_targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
    endif()
    include_graph_dir(${target} dir)
    include_graph_wings(${target} wings)
    get_target_property(sources ${target} SOURCES)
    set(files "")
    foreach(source ${sources})
        if(source MATCHES "\\.(cpp|h)$")
            if(NOT IS_ABSOLUTE ${source})
                set(source ${dir}/${source})
            endif()
            list(APPEND files ${source})
        endif()
    endforeach()
    get_target_property(links ${target} LINK_LIBRARIES)
    set(deps "")
    foreach(link ${links})
        if(TARGET ${link})
            get_target_property(link_dir ${link} SOURCE_DIR)
            if(link_dir MATCHES "^${PROJECT_SOURCE_DIR}/")
                include_graph_wings(${link} link_wings)
                list(APPEND deps ${link_dir} ${link_wings})
            endif()
        endif()
    endforeach()
    get_target_property(includes ${target} INCLUDE_DIRECTORIES)
    get_target_property(interface_includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(automoc ${target} AUTOMOC)
    string(APPEND manifest
        "list(APPEND TARGETS [==[${target}]==])\n"
        "set([==[${target}_DIR]==] [==[${dir}]==])\n"
        "set([==[${target}_WINGS]==] [==[${wings}]==])\n"
        "set([==[${target}_FILES]==] [==[${files}]==])\n"
        "set([==[${target}_DEPS]==] [==[${deps}]==])\n"
        "set([==[${target}_INCLUDES]==] [==[${includes};${interface_includes}]==])\n"
        "set([==[${target}_AUTOMOC]==] [==[${automoc}]==])\n")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/include_graph.cmake "${manifest}")

add_test(NAME include_graph
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/include_graph.cmake
            -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludeGraph.cmake)
# The check itself must be able to fail: a made-up tree where b includes a
# header of a without linking it.
add_test(NAME include_graph_refuses_an_unlinked_include
    COMMAND ${CMAKE_COMMAND}
            -DMANIFEST=${PROJECT_SOURCE_DIR}/tests/include_graph/unlinked.cmake
            -DROOT=${PROJECT_SOURCE_DIR}/tests/include_graph
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludeGraph.cmake)
set(include_graph_refusal "b includes a.h from .*/a without linking")
set_tests_properties(include_graph_refuses_an_unlinked_include PROPERTIES
    PASS_REGULAR_EXPRESSION "${include_graph_refusal}")
# A header whose target builds only its _posix.cpp (or _windows.cpp) is that
# target's, and checked as such, even in a folder of several targets.
add_test(NAME include_graph_checks_a_system_seams_header
    COMMAND ${CMAKE_COMMAND}
            -DMANIFEST=${PROJECT_SOURCE_DIR}/tests/include_graph/seam.cmake
            -DROOT=${PROJECT_SOURCE_DIR}/tests/include_graph
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludeGraph.cmake)
set_tests_properties(include_graph_checks_a_system_seams_header PROPERTIES
    PASS_REGULAR_EXPRESSION "s_system includes a.h from .*/a without linking")
# A header in a target's wing is that target's: its own include of it is
# sound, an include from a target that does not link it is refused.
add_test(NAME include_graph_refuses_an_unlinked_wing_header
    COMMAND ${CMAKE_COMMAND}
            -DMANIFEST=${PROJECT_SOURCE_DIR}/tests/include_graph/wing.cmake
            -DROOT=${PROJECT_SOURCE_DIR}/tests/include_graph
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludeGraph.cmake)
set_tests_properties(include_graph_refuses_an_unlinked_wing_header PROPERTIES
    PASS_REGULAR_EXPRESSION "c includes inner.h from .*/w/inner without linking"
    FAIL_REGULAR_EXPRESSION "(^|\n)w( |:)")
# The same from copies at short and long roots: the message must not depend on
# the length of the clone's path.
add_test(NAME include_graph_refuses_from_any_path
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} "-DPATTERN=${include_graph_refusal}"
            -P ${PROJECT_SOURCE_DIR}/tests/include_graph/any_path.cmake)
