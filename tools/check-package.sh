#!/usr/bin/env bash
# Checks a Debian package of the project: installs it into a throw-away root,
# starts displayctl, its prepare command and the display emulator from there,
# checks that its dependencies are met on this machine, and runs lintian
# (fails on errors).
#   tools/check-package.sh PACKAGE.deb
# Needs dpkg, lintian; the emulator runs on Qt's offscreen platform.
set -euo pipefail
deb=$(realpath "$1")
root=$(mktemp -d)
emulator=""
trap '[ -n "$emulator" ] && kill "$emulator" 2>/dev/null; rm -rf "$root"' EXIT

fail() {
    echo "check-package: $*" >&2
    exit 1
}

# An empty dpkg database of its own makes the folder a root dpkg installs into.
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
    --log=/dev/null --no-triggers -i "$deb" >"$root/dpkg.log" 2>&1 ||
    { cat "$root/dpkg.log" >&2; fail "dpkg could not install $deb"; }
dpkg --root="$root" -L interface-with-modbus | sort >"$root/files"
for file in /usr/bin/interface_with_modbus /usr/bin/displayctl /usr/bin/display-emulator \
    /usr/bin/preparar-imagem /usr/share/applications/br.com.vavuza.preparar_imagem.desktop \
    /usr/share/man/man1/preparar-imagem.1.gz \
    /usr/libexec/interface_with_modbus/displayctl-prepare \
    /usr/share/applications/br.com.vavuza.interface_with_modbus.desktop \
    /usr/share/metainfo/br.com.vavuza.interface_with_modbus.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/br.com.vavuza.interface_with_modbus.svg \
    /usr/share/icons/hicolor/256x256/apps/br.com.vavuza.interface_with_modbus.png \
    /usr/share/man/man1/displayctl.1.gz /usr/share/man/man1/display-emulator.1.gz \
    /usr/share/man/pt_BR/man1/displayctl.1.gz /usr/share/man/pt_BR/man1/display-emulator.1.gz \
    /usr/share/locale/pt_BR/LC_MESSAGES/displayctl.mo \
    /usr/share/bash-completion/completions/displayctl \
    /usr/share/doc/interface-with-modbus/copyright; do
    grep -qx "$file" "$root/files" || fail "the package lacks $file"
    [ -e "$root$file" ] || fail "$file was not installed"
done

"$root/usr/bin/displayctl" --help >"$root/help" || fail "displayctl --help failed"
grep -q 'displayctl' "$root/help" || fail "displayctl --help printed no usage"
"$root/usr/bin/displayctl" prepare --help >"$root/help" || fail "displayctl prepare --help failed"
grep -q 'displayctl prepare' "$root/help" || fail "displayctl prepare --help printed no usage"

"$root/usr/bin/preparar-imagem" --help >"$root/help" || fail "preparar-imagem --help failed"
grep -q 'preparar-imagem' "$root/help" || fail "preparar-imagem --help printed no usage"
for entry in "$root"/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "$(basename "$entry") is not a valid desktop entry"
done

QT_QPA_PLATFORM=offscreen "$root/usr/bin/display-emulator" >"$root/port" 2>"$root/emulator.log" &
emulator=$!
port=""
for _ in $(seq 100); do
    port=$(awk '/^PORT /{print $2; exit}' "$root/port")
    [ -n "$port" ] && break
    kill -0 "$emulator" 2>/dev/null || { cat "$root/emulator.log" >&2; fail "the emulator ended"; }
    sleep 0.1
done
[ -n "$port" ] || fail "the installed emulator named no port"
[ -e "$port" ] || fail "the installed emulator's port $port does not exist"
kill "$emulator"
wait "$emulator" 2>/dev/null || true
emulator=""

# Every dependency that shlibdeps found is a package installed here.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libqt6serialport6 libqt6svg6 libmodbus5; do
    grep -q "$library" <<<"$depends" || fail "Depends names no $library"
done
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
    met=0
    IFS='|' read -ra alternatives <<<"$group"
    for alternative in "${alternatives[@]}"; do
        name=$(awk '{print $1}' <<<"$alternative")
        if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
            met=1
        fi
    done
    [ "$met" = 1 ] || fail "no package here meets the dependency '$group'"
done

lintian --fail-on error --info "$deb" || fail "lintian reports errors"
echo "check-package: $(basename "$deb") installs, starts and passes lintian"
