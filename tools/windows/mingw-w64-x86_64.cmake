# Cross-building for 64-bit Windows with Debian's MinGW-w64, POSIX threads
# model (std::thread on winpthreads).
#   WINDOWS_PREFIXES  the folders of the cross-built libraries (a list); they
#                     are searched as well as the toolchain's own
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(WINDOWS_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${WINDOWS_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WINDOWS_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${WINDOWS_HOST}-windres)

# Libraries and headers only from the target's folders, never the build
# machine's; programs only from the build machine.
set(WINDOWS_PREFIXES "" CACHE STRING "Folders of the libraries cross-built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/${WINDOWS_HOST} ${WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests (and GoogleTest's discovery) run the programs under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
