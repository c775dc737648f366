#!/usr/bin/env bash
# The program for 64-bit Windows, cross-built on Debian in one command:
#   bash tools/windows/build.sh
# 1. the cross compiler, wine and NSIS from Debian (tools/setup.sh's WINDOWS_PACKAGES);
# 2. libpng, libmodbus, libimagequant (deps.sh) and Qt 6.4.2 (qt.sh) from
#    Debian's source packages, cross-built once into the cache folder and
#    reused by every later run;
# 3. this project for x86_64-w64-mingw32 in build-windows/, through ccache
#    with its cache in the cache folder (ccache/), shared by every clone;
# 4. build-windows/interface_with_modbus-VERSION/: what `cmake --install`
#    puts in place (the three programs, displayctl's prepare helper and its
#    catalogues), with the DLLs they import, found by reading the import
#    tables, the Qt plugins they load and Qt's Portuguese catalogues;
# 5. from that folder an installer (NSIS, installer.nsi) and a zip beside it.
# Logs go to the cache folder's logs/, the terminal gets one line a phase.
# Sourced (by test.sh), it defines windows_build and the folders' names.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/qt.sh"

BUILD_DIR="${WINDOWS_BUILD_DIR:-$ROOT/build-windows}"
VERSION=$(sed -n 's/^project(interface_with_modbus VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
NAME="interface_with_modbus-$VERSION"
DEPLOY="$BUILD_DIR/$NAME"
INSTALLER="$BUILD_DIR/$NAME-setup.exe"
ZIP="$BUILD_DIR/$NAME-windows-x64.zip"
log="$WINDOWS_LOGS/build.log"
WINDOWS_CCACHE="$WINDOWS_CACHE/ccache"
WINDOWS_CCACHE_SIZE=2G

# The Qt plugins the programs load: the window system, the Windows style,
# the picture formats preparar-imagem reads and the SVG icon engine; the
# offscreen one for the decoding child, which draws an SVG without a screen.
QT_PLUGINS=(platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll imageformats iconengines)
# Qt's own texts in Portuguese (its dialogs' buttons), from Debian's
# qt6-translations-l10n: the catalogues serve any platform.
QT_CATALOGUES=(/usr/share/qt6/translations/qtbase_pt*.qm)
# The Windows DLLs that Debian's wine provides are the system's own: a DLL
# named there and found in none of the folders below is not shipped; nor are
# the API sets (api-ms-win-*), names the loader maps to the system's DLLs.
WINE_SYSTEM_DLLS=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows

# Where the DLLs that are shipped come from: Qt, the cross-built libraries,
# the MinGW runtime (libstdc++, libgcc_s, libgomp, winpthread) and zlib.
dll_folders() {
    echo "$WINDOWS_QT/bin"
    local prefix dll
    for prefix in "$WINDOWS_LIBPNG" "$WINDOWS_LIBMODBUS" "$WINDOWS_LIBIMAGEQUANT"; do
        echo "$prefix/bin"
    done
    for dll in libstdc++-6.dll libgomp-1.dll; do
        dirname "$("$WINDOWS_HOST-g++-posix" -print-file-name="$dll")"
    done
    echo "/usr/$WINDOWS_HOST/lib"
}

# imports FILE: the DLLs FILE's import table names, one a line.
imports() {
    "$WINDOWS_HOST-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: \(.*\)/\1/p'
}

# add_dlls FOLDER: copies into FOLDER every DLL that its .exe and .dll files
# import, and those that these import, until nothing is missing. A DLL that is
# neither ours nor the system's stops the build.
add_dlls() {
    local folder=$1 folders
    mapfile -t folders < <(dll_folders)
    local -A seen=()
    local queue=()
    mapfile -t queue < <(find "$folder" -type f \( -name '*.exe' -o -name '*.dll' \))
    while [ ${#queue[@]} -gt 0 ]; do
        local file=${queue[0]}
        queue=("${queue[@]:1}")
        local dll
        while read -r dll; do
            local key=${dll,,}
            [ -n "${seen[$key]:-}" ] && continue
            seen[$key]=1
            [ -f "$folder/$dll" ] && continue
            local from="" candidate
            for candidate in "${folders[@]}"; do
                if [ -f "$candidate/$dll" ]; then
                    from="$candidate/$dll"
                    break
                fi
            done
            if [ -n "$from" ]; then
                cp "$from" "$folder/"
                queue+=("$folder/$dll")
            elif [ ! -f "$WINE_SYSTEM_DLLS/$key" ] && [[ $key != api-ms-win-* ]]; then
                echo "$(basename "$file") needs $dll, which is neither built here nor Windows' own" >&2
                return 1
            fi
        done < <(imports "$file")
    done
}

deploy() {
    rm -rf "$DEPLOY"
    cmake --install "$BUILD_DIR" --prefix "$DEPLOY"
    local plugin
    for plugin in "${QT_PLUGINS[@]}"; do
        mkdir -p "$DEPLOY/plugins/$(dirname "$plugin")"
        cp -r "$WINDOWS_QT/plugins/$plugin" "$DEPLOY/plugins/$(dirname "$plugin")/"
    done
    mkdir -p "$DEPLOY/translations"
    cp "${QT_CATALOGUES[@]}" "$DEPLOY/translations/"
    # Qt looks for its plugins and catalogues from the programs' folder, not
    # from the folder it was built into.
    printf '[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n' \
        >"$DEPLOY/qt.conf"
    add_dlls "$DEPLOY"
    # No debugging information in what is shipped: a quarter of the size.
    find "$DEPLOY" -type f \( -name '*.exe' -o -name '*.dll' \) \
        -exec "$WINDOWS_HOST-strip" --strip-unneeded {} +
}

# file_list: installer.nsi's INSTALL_FILES and UNINSTALL_FILES for what is in
# the deploy folder, the folders removed deepest first.
file_list() {
    local file dir
    if find "$DEPLOY" | grep -q '[$"]'; then
        echo "A file name with \$ or \" in $DEPLOY: NSIS would read it as code" >&2
        return 1
    fi
    echo '!macro INSTALL_FILES'
    while read -r dir; do
        echo "    SetOutPath \"\$INSTDIR${dir:+\\${dir//\//\\}}\""
        find "$DEPLOY/$dir" -mindepth 1 -maxdepth 1 -type f | LC_ALL=C sort |
            sed 's/^/    File "/; s/$/"/'
    done < <(cd "$DEPLOY" && find . -type d | sed 's|^\./\?||' | LC_ALL=C sort)
    echo '    SetOutPath "$INSTDIR"'
    echo '!macroend'
    echo '!macro UNINSTALL_FILES'
    while read -r file; do
        echo "    Delete \"\$INSTDIR\\${file//\//\\}\""
    done < <(cd "$DEPLOY" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    while read -r dir; do
        echo "    RMDir \"\$INSTDIR\\${dir//\//\\}\""
    done < <(cd "$DEPLOY" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort -r)
    echo '!macroend'
}

installer() {
    rm -f "$INSTALLER"
    file_list >"$BUILD_DIR/installer-files.nsh"
    makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$VERSION" \
        -DFILES="$BUILD_DIR/installer-files.nsh" -DOUTFILE="$INSTALLER" \
        "$ROOT/tools/windows/installer.nsi"
}

portable_zip() {
    rm -f "$ZIP"
    # Dated as the last commit, in the same order each time: the same files
    # give the same zip.
    local stamp
    stamp=$(git -C "$ROOT" log -1 --format=%cd --date=format:%Y%m%d%H%M 2>/dev/null || echo 202001010000)
    find "$DEPLOY" -exec touch -h -t "$stamp" {} +
    (cd "$BUILD_DIR" && find "$NAME" | LC_ALL=C sort | zip -q -X -9 "$ZIP" -@)
}

# own_settings COMMAND...: COMMAND without the caller's ccache settings and
# CMake launchers, so that the build is the same from any shell.
own_settings() (
    local name
    for name in $(compgen -e); do
        case $name in
        CCACHE_* | CMAKE_C_COMPILER_LAUNCHER | CMAKE_CXX_COMPILER_LAUNCHER) unset "$name" ;;
        esac
    done
    "$@"
)

# launchers: the CMake settings that put ccache in front of this project's
# compilers, where it is installed. Paths under the clone's root are hashed
# relative to it, the working folder not at all, so a fresh clone elsewhere
# takes what an earlier clone compiled. The settings go into the launcher
# itself, so that a later cmake --build by hand uses the same cache; the
# stats log says how many compilations were hits.
launchers() {
    local launcher=""
    if command -v ccache >/dev/null; then
        launcher="env;CCACHE_DIR=$WINDOWS_CCACHE;CCACHE_BASEDIR=$ROOT;CCACHE_NOHASHDIR=1"
        launcher+=";CCACHE_STATSLOG=$BUILD_DIR/ccache-stats.log;ccache"
    fi
    echo "-DCMAKE_C_COMPILER_LAUNCHER=$launcher"
    echo "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher"
}

# cache_size: the compiler cache capped, kept in its own ccache.conf.
cache_size() {
    command -v ccache >/dev/null || return 0
    mkdir -p "$WINDOWS_CCACHE"
    CCACHE_DIR=$WINDOWS_CCACHE ccache --max-size "$WINDOWS_CCACHE_SIZE" >/dev/null
}

# cache_hits: how many of the last build's compilations the cache gave.
cache_hits() {
    local stats="$BUILD_DIR/ccache-stats.log"
    [ -f "$stats" ] || return 0
    local calls hits
    calls=$(grep -c '^# ' "$stats" || true)
    hits=$(grep -cE '^(direct|preprocessed)_cache_hit$' "$stats" || true)
    echo "Compiler cache: $hits of $calls compilations were hits"
}

windows_build() {
    install_missing "${WINDOWS_PACKAGES[@]}"
    windows_deps all
    windows_build_qt

    : >"$log"
    # Only for this build (a rerun of cmake inside it included): a Linux build
    # configured later in the same shell (test.sh's) must find Linux libraries.
    local pkgconfig="$WINDOWS_LIBMODBUS/lib/pkgconfig:$WINDOWS_LIBIMAGEQUANT/lib/pkgconfig:$WINDOWS_LIBPNG/lib/pkgconfig"
    own_settings cache_size
    local launcher
    mapfile -t launcher < <(launchers)
    phase "Configuring the program for Windows" "$log" true -- own_settings \
        env PKG_CONFIG_LIBDIR="$pkgconfig" cmake "${launcher[@]}" -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DWARNINGS_AS_ERRORS=ON -DBUILD_TESTING=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" -DCMAKE_PREFIX_PATH="$WINDOWS_QT" \
        -DWINDOWS_PREFIXES="$(windows_prefixes "$WINDOWS_QT" "$WINDOWS_LIBPNG" \
            "$WINDOWS_LIBMODBUS" "$WINDOWS_LIBIMAGEQUANT")" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    rm -f "$BUILD_DIR/ccache-stats.log"
    # rcc dates each resource by its file, which a clone makes anew; dated as
    # the last commit, the generated source is the same in every clone of
    # it, and so is its hash in the compiler cache.
    local dated
    dated=$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || echo 1577836800)
    phase "Cross-building the programs" "$log" true -- own_settings \
        env QT_RCC_SOURCE_DATE_OVERRIDE="$dated" PKG_CONFIG_LIBDIR="$pkgconfig" \
        cmake --build "$BUILD_DIR" -j "$(nproc)" --target programs
    cache_hits
    phase "Gathering the programs, DLLs and plugins in $(basename "$DEPLOY")" "$log" true -- deploy
    phase "Making the installer" "$log" true -- installer
    phase "Making the zip" "$log" true -- portable_zip
    echo "Installer: $INSTALLER ($(du -k "$INSTALLER" | cut -f1) KiB)"
    echo "Zip:       $ZIP ($(du -k "$ZIP" | cut -f1) KiB)"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    windows_build
fi
