#!/usr/bin/env bash
# The libraries the Windows build needs, cross-built for x86_64-w64-mingw32
# from Debian's own source packages, once, into a cache folder outside the
# source tree:
#   tools/windows/deps.sh          everything: libpng, libmodbus, libimagequant,
#                                  GoogleTest
#   tools/windows/deps.sh core     what the Qt-free core's tests need: GoogleTest
# or sourced, for windows_deps and the WINDOWS_* variables. Each library
# lands in $WINDOWS_CACHE/<name>-<version>; a folder that is complete is
# reused, so a second run builds nothing. Logs go to $WINDOWS_CACHE/logs,
# the terminal gets one line a phase.
#
# The sources come through apt-get source with an apt configuration of our
# own (its sources list, lists and cache under $WINDOWS_CACHE/apt), made from
# the Debian suites this machine is set up for; the machine's apt set-up is
# left as it is.
set -euo pipefail

if ! declare -F phase >/dev/null; then
    source "$(dirname "${BASH_SOURCE[0]}")/../setup.sh"
fi

WINDOWS_HOST=x86_64-w64-mingw32
WINDOWS_CACHE="${WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/interface_with_modbus-windows}"
WINDOWS_TOOLCHAIN="$ROOT/tools/windows/mingw-w64-x86_64.cmake"
WINDOWS_LOGS="$WINDOWS_CACHE/logs"

# The versions Debian 12 ships; a cache folder is named by its version, so a
# new version builds afresh beside the old.
LIBPNG_VERSION=1.6.39
LIBMODBUS_VERSION=3.1.6
GOOGLETEST_VERSION=1.12.1
LIBIMAGEQUANT_VERSION=2.17.0

WINDOWS_LIBPNG="$WINDOWS_CACHE/libpng-$LIBPNG_VERSION"
WINDOWS_LIBMODBUS="$WINDOWS_CACHE/libmodbus-$LIBMODBUS_VERSION"
WINDOWS_GOOGLETEST="$WINDOWS_CACHE/googletest-$GOOGLETEST_VERSION"
WINDOWS_LIBIMAGEQUANT="$WINDOWS_CACHE/libimagequant-$LIBIMAGEQUANT_VERSION"

# windows_apt apt-get|apt-cache ARGUMENT...: with the private configuration.
windows_apt() {
    local apt="$WINDOWS_CACHE/apt" tool=$1
    shift
    "$tool" -o Dir::Etc::SourceList="$apt/sources.list" \
        -o Dir::Etc::SourceParts="$apt/sources.list.d" \
        -o Dir::State::Lists="$apt/lists" \
        -o Dir::Cache="$apt/cache" \
        -o APT::Sandbox::User="$(id -un)" \
        "$@"
}

# The machine's Debian entries (deb822 .sources and one-line sources.list)
# again as source entries, in the private sources list.
windows_apt_sources() {
    local apt="$WINDOWS_CACHE/apt"
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    : >"$apt/sources.list"
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # Only the stanzas with a binary entry; each becomes a source entry.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*deb([ \t]|\n|$)/ {
                 sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' \
            "$file" >"$apt/sources.list.d/$(basename "$file")"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$apt/sources.list"
    done
    if ! grep -qs 'deb-src' "$apt/sources.list" "$apt/sources.list.d"/*.sources; then
        echo "No Debian entries in /etc/apt to take the sources from" >&2
        return 1
    fi
}

# windows_fetch_source PACKAGE UPSTREAM-VERSION DIR: Debian's source package
# of that upstream version, unpacked in DIR (made anew).
windows_fetch_source() {
    local package=$1 version=$2 dir=$3 log="$WINDOWS_LOGS/sources.log"
    if [ ! -f "$WINDOWS_CACHE/apt/updated" ]; then
        windows_apt_sources
        phase "Fetching the list of Debian's sources" "$log" true -- \
            windows_apt apt-get update
        touch "$WINDOWS_CACHE/apt/updated"
    fi
    local debian
    debian=$(windows_apt apt-cache showsrc --only-source "$package" 2>>"$log" |
        sed -n "s/^Version: \(\([0-9]*:\)\?${version//./\\.}\([+~][^-]*\)\?-.*\)/\1/p" |
        head -n 1) || true
    if [ -z "$debian" ]; then
        echo "Debian's sources have no $package $version (see $log)" >&2
        return 1
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    phase "Fetching $package $debian" "$log" true -- \
        in_folder "$dir" windows_apt apt-get source -q --only-source "$package=$debian"
}

# in_folder DIR COMMAND...
in_folder() (
    cd "$1"
    shift
    "$@"
)

# The one folder that apt-get source unpacked in DIR.
unpacked() {
    find "$1" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# windows_cmake_library NAME SOURCE PREFIX [CMAKE ARGUMENT...]: configure,
# build and install a CMake project for Windows.
windows_cmake_library() {
    local name=$1 source=$2 prefix=$3 log="$WINDOWS_LOGS/$1.log"
    shift 3
    local build="$WINDOWS_CACHE/build/$name"
    rm -rf "$build"
    phase "Configuring $name" "$log" true -- \
        cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
    phase "Cross-building $name" "$log" true -- \
        cmake --build "$build" -j "$(nproc)" --target install
}

windows_build_libpng() {
    [ -f "$WINDOWS_LIBPNG/.complete" ] && return 0
    local src="$WINDOWS_CACHE/src/libpng"
    windows_fetch_source libpng1.6 "$LIBPNG_VERSION" "$src"
    rm -rf "$WINDOWS_LIBPNG"
    windows_cmake_library libpng "$(unpacked "$src")" "$WINDOWS_LIBPNG" \
        -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    rm -rf "$src" "$WINDOWS_CACHE/build/libpng"
    touch "$WINDOWS_LIBPNG/.complete"
}

windows_build_googletest() {
    [ -f "$WINDOWS_GOOGLETEST/.complete" ] && return 0
    local src="$WINDOWS_CACHE/src/googletest"
    windows_fetch_source googletest "$GOOGLETEST_VERSION" "$src"
    rm -rf "$WINDOWS_GOOGLETEST"
    windows_cmake_library googletest "$(unpacked "$src")" "$WINDOWS_GOOGLETEST" \
        -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    rm -rf "$src" "$WINDOWS_CACHE/build/googletest"
    touch "$WINDOWS_GOOGLETEST/.complete"
}

windows_build_libmodbus() {
    [ -f "$WINDOWS_LIBMODBUS/.complete" ] && return 0
    local src="$WINDOWS_CACHE/src/libmodbus" log="$WINDOWS_LOGS/libmodbus.log"
    windows_fetch_source libmodbus "$LIBMODBUS_VERSION" "$src"
    rm -rf "$WINDOWS_LIBMODBUS"
    local dir
    dir=$(unpacked "$src")
    phase "Configuring libmodbus" "$log" true -- in_folder "$dir" sh -c \
        'autoreconf -fi && ./configure --host="$1" --prefix="$2" --disable-tests' \
        _ "$WINDOWS_HOST" "$WINDOWS_LIBMODBUS"
    phase "Cross-building libmodbus" "$log" true -- \
        make -C "$dir" -j "$(nproc)" install
    rm -rf "$src"
    touch "$WINDOWS_LIBMODBUS/.complete"
}

# Its DLL is built with OpenMP and so needs the MinGW runtime's libgomp-1.dll
# beside it. Its CMake file installs to LIB_INSTALL_DIR, which it leaves unset.
windows_build_libimagequant() {
    [ -f "$WINDOWS_LIBIMAGEQUANT/.complete" ] && return 0
    local src="$WINDOWS_CACHE/src/libimagequant"
    windows_fetch_source libimagequant "$LIBIMAGEQUANT_VERSION" "$src"
    rm -rf "$WINDOWS_LIBIMAGEQUANT"
    windows_cmake_library libimagequant "$(unpacked "$src")" "$WINDOWS_LIBIMAGEQUANT" \
        -DLIB_INSTALL_DIR=lib
    rm -rf "$src" "$WINDOWS_CACHE/build/libimagequant"
    touch "$WINDOWS_LIBIMAGEQUANT/.complete"
}

# The folders of the cross-built libraries, for the toolchain's
# WINDOWS_PREFIXES (a CMake list).
windows_prefixes() {
    local IFS=';'
    echo "$*"
}

# windows_deps [core|all]
windows_deps() {
    local what=${1:-all}
    mkdir -p "$WINDOWS_LOGS"
    windows_build_googletest
    if [ "$what" = all ]; then
        windows_build_libpng
        windows_build_libmodbus
        windows_build_libimagequant
    fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case "${1:-all}" in
    core) install_missing "${WINDOWS_CORE_PACKAGES[@]}" ;;
    all) install_missing "${WINDOWS_PACKAGES[@]}" ;;
    *)
        echo "Usage: tools/windows/deps.sh [core | all]" >&2
        exit 2
        ;;
    esac
    windows_deps "${1:-all}"
fi
