# A Debian package of what cmake/Install.cmake installs: `cpack -G DEB` in the
# build directory, or tools/package.sh, which also checks it.
set(PACKAGE_MAINTAINER "Vavuza <suporte@vavuza.com.br>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vavuza")
set(CPACK_PACKAGE_CONTACT ${PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "load a picture and two text lines into a serial display")
# CPack puts the summary first and indents every line of this below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A desktop tool for the operator of a display device on a serial line: it
converts a 342 x 134 PNG picture into the device's 256-colour palette,
streams it to the device and writes two text lines to it as Modbus RTU
register writes. Its window is in Portuguese.

The package also holds preparar-imagem, a window that makes any picture
into one the device shows as it is, displayctl, which does the same from a
terminal, and display-emulator, which plays the device on a
pseudo-terminal.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its platform plugin at run time, so shlibdeps cannot see it; the
# Portuguese texts of Qt's dialogs come from the translations, and the
# window's "Arial" from Liberation's fonts of the same measure, its other
# texts from DejaVu's sans-serif, and
# displayctl prepare reads WebP and TIFF through Qt's extra image plugins.
# (Qt SVG, which displayctl prepare links for SVG, shlibdeps finds itself;
# its offscreen platform plugin comes with Qt Gui's own package.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-translations-l10n, fonts-liberation2, fonts-dejavu-core, qt6-image-formats-plugins")
include(CPack)
