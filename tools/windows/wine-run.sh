#!/usr/bin/env bash
# wine-run.sh PROGRAM.exe [ARGUMENT...]: runs a cross-built program under
# wine, in a wine prefix of the project's own (in the cache folder), quietly,
# with the MinGW runtime's DLLs and those of the cross-built libraries found
# on WINEPATH. The program's exit code is this script's.
set -euo pipefail
cache="${WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/interface_with_modbus-windows}"
export WINEPREFIX="${WINEPREFIX:-$cache/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No dialog offering Mono or Gecko when the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

host=x86_64-w64-mingw32
folders=()
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    file=$("$host-g++-posix" -print-file-name="$dll")
    [ -f "$file" ] && folders+=("$(dirname "$file")")
done
for bin in "$cache"/*/bin; do
    [ -d "$bin" ] && folders+=("$bin")
done
path=""
for folder in "${folders[@]}"; do
    path+="Z:${folder//\//\\};"
done
export WINEPATH="$path${WINEPATH:-}"

wine=$(command -v wine64 || command -v wine || true)
if [ -z "$wine" ]; then
    echo "wine-run.sh: no wine here (Debian's wine and wine64 packages)" >&2
    exit 127
fi
exec "$wine" "$@"
