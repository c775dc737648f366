# What `cmake --install` puts where a desktop looks for it: the programs, the
# desktop entry, the icons, the AppStream metainfo, manual pages and completion.
include(GNUInstallDirs)

# Debian package names take no underscores.
set(PACKAGE_NAME interface-with-modbus)

# Directories made by the install are 0755 whatever the umask; Debian wants them so.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS interface_with_modbus displayctl display-emulator preparar-imagem
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS displayctl-prepare RUNTIME DESTINATION ${PREPARE_HELPER_DIR})

# The package and the install build only what tools/package.sh builds, not
# every target (the tests among them).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

add_subdirectory(packaging)
