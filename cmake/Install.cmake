# What `cmake --install` puts where a desktop looks for it: the programs, the
# desktop entry, the icons, the AppStream metainfo, manual pages and completion.
include(GNUInstallDirs)

# Debian package names take no underscores.
set(PACKAGE_NAME interface-with-modbus)

# Directories made by the install are 0755 whatever the umask; Debian wants them so.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# `programs` builds every program installed here, and only those: what
# tools/package.sh and tools/start.sh build, named nowhere else.
add_custom_target(programs)
# install_programs(DESTINATION TARGET...)
function(install_programs destination)
    install(TARGETS ${ARGN} RUNTIME DESTINATION ${destination})
    add_dependencies(programs ${ARGN})
endfunction()
# The emulator needs a pseudo-terminal, which Windows has not.
if(WIN32)
    set(emulator "")
else()
    set(emulator display-emulator)
endif()
install_programs(${CMAKE_INSTALL_BINDIR} interface_with_modbus displayctl ${emulator} preparar-imagem)
install_programs(${PREPARE_HELPER_DIR} displayctl-prepare)

# The package and the install build only what tools/package.sh builds
# (`programs`, the manual pages and the changelog), not every target (the
# tests among them).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# The desktop entry, icons, manual pages and completion are for Linux desktops;
# tools/windows/installer.nsi makes the Windows Start-menu entries.
if(NOT WIN32)
    add_subdirectory(packaging)
endif()
