# A folder s of two targets: s_core, and s_system, which links s_core and
# builds only the POSIX side of the seam thing.h. The header is s_system's,
# so its include of a's header, which s_system does not link, must be seen.
set(here ${CMAKE_CURRENT_LIST_DIR})
set(TARGETS a s_core s_system)
set(a_DIR ${here}/a)
set(a_FILES ${here}/a/a.h)
set(s_core_DIR ${here}/s)
set(s_core_FILES ${here}/s/core.cpp)
set(s_system_DIR ${here}/s)
set(s_system_FILES ${here}/s/thing_posix.cpp)
set(s_system_DEPS ${here}/s)
