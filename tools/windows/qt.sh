#!/usr/bin/env bash
# Qt 6.4.2 cross-built for x86_64-w64-mingw32, once, into the cache folder
# (the Qt step of the Windows build):
#   tools/windows/qt.sh      qtbase (Core, Gui, Widgets, the Windows platform
#                            plugin), then qtserialport, qtsvg, qtimageformats
# or sourced, for windows_build_qt. Debian's host Qt (/usr) gives the host
# tools (moc, rcc, uic). Sources: Debian's source packages through
# apt-get source (deps.sh); qtserialport and qtsvg, which the mirror can't
# give, from the tarballs of the same release in ../shared/third_party/.
# About 3000 CPU-seconds for qtbase: 25 to 30 minutes on two idle cores.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"

QT_VERSION=6.4.2
WINDOWS_QT="$WINDOWS_CACHE/qt-$QT_VERSION"
QT_THIRD_PARTY="$ROOT/../shared/third_party"

# What Qt is built with: shared, for Windows' own window system only; no
# OpenGL (with it off, INPUT_opengl=no keeps dynamicgl off too), no D-Bus,
# SQL, network, printing, XML or Vulkan; no tablet events (Debian's source
# leaves out wintab). direct2d stays, as the DirectWrite font database needs it.
QTBASE_SETTINGS=(
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dbus=OFF -DFEATURE_sql=OFF
    -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF
)

# qt_module NAME SOURCE: a Qt module built against the cross-built qtbase.
qt_module() {
    local name=$1 source=$2
    windows_cmake_library "$name" "$source" "$WINDOWS_QT" \
        -DCMAKE_PREFIX_PATH="$WINDOWS_QT" -DWINDOWS_PREFIXES="$WINDOWS_QT" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
}

# qt_tarball NAME: the module's tarball from the third-party folder, unpacked.
qt_tarball() {
    local name=$1 dir="$WINDOWS_CACHE/src/$1"
    local tarball="$QT_THIRD_PARTY/$name-everywhere-src-$QT_VERSION.tar.xz"
    if [ ! -f "$tarball" ]; then
        echo "Missing $tarball" >&2
        return 1
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    tar -xJf "$tarball" -C "$dir"
}

windows_build_qt() {
    mkdir -p "$WINDOWS_LOGS"
    if [ ! -f "$WINDOWS_QT/.qtbase-complete" ]; then
        local src="$WINDOWS_CACHE/src/qtbase"
        windows_fetch_source qt6-base "$QT_VERSION" "$src"
        rm -rf "$WINDOWS_QT"
        windows_cmake_library qtbase "$(unpacked "$src")" "$WINDOWS_QT" "${QTBASE_SETTINGS[@]}"
        rm -rf "$src" "$WINDOWS_CACHE/build/qtbase"
        touch "$WINDOWS_QT/.qtbase-complete"
    fi
    local module
    for module in qtserialport qtsvg qtimageformats; do
        [ -f "$WINDOWS_QT/.$module-complete" ] && continue
        local src="$WINDOWS_CACHE/src/$module"
        # apt-get source first; the tarballs where the mirror has none.
        if ! windows_fetch_source "qt6-${module#qt}" "$QT_VERSION" "$src"; then
            echo "Taking $module from $QT_THIRD_PARTY instead"
            qt_tarball "$module"
        fi
        qt_module "$module" "$(unpacked "$src")"
        rm -rf "$src" "$WINDOWS_CACHE/build/$module"
        touch "$WINDOWS_QT/.$module-complete"
    done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    install_missing "${WINDOWS_PACKAGES[@]}"
    windows_build_qt
fi
