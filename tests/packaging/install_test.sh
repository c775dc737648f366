#!/usr/bin/env bash
# `cmake --install` into a throw-away prefix puts exactly the expected files
# where a desktop looks for them, and the installed programs start.
#   install_test.sh BUILD_DIR LOCPATH
set -euo pipefail
build=$1
locales=$2
prefix=$(mktemp -d)
emulator=""
trap '[ -n "$emulator" ] && kill "$emulator" 2>/dev/null; rm -rf "$prefix"' EXIT
fail() {
    echo "install_test: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
id=br.com.vavuza.interface_with_modbus
expected=(
    bin/display-emulator bin/displayctl bin/interface_with_modbus bin/preparar-imagem
    libexec/interface_with_modbus/displayctl-prepare
    share/applications/$id.desktop
    share/applications/br.com.vavuza.preparar_imagem.desktop
    share/bash-completion/completions/displayctl
    share/doc/interface-with-modbus/changelog.gz
    share/doc/interface-with-modbus/copyright
    share/icons/hicolor/128x128/apps/$id.png
    share/icons/hicolor/16x16/apps/$id.png
    share/icons/hicolor/256x256/apps/$id.png
    share/icons/hicolor/32x32/apps/$id.png
    share/icons/hicolor/48x48/apps/$id.png
    share/icons/hicolor/64x64/apps/$id.png
    share/icons/hicolor/scalable/apps/$id.svg
    share/locale/pt_BR/LC_MESSAGES/display-emulator.mo
    share/locale/pt_BR/LC_MESSAGES/displayctl.mo
    share/man/man1/display-emulator.1.gz
    share/man/man1/displayctl.1.gz
    share/man/man1/interface_with_modbus.1.gz
    share/man/man1/preparar-imagem.1.gz
    share/man/pt_BR/man1/display-emulator.1.gz
    share/man/pt_BR/man1/displayctl.1.gz
    share/metainfo/$id.metainfo.xml
)
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) ||
    fail "the installed files differ from the list above (< expected, > installed)"

# The desktop entry names a program and an icon that were installed.
exec_name=$(sed -n "s/^Exec=\([^ ]*\).*/\1/p" "$prefix/share/applications/$id.desktop" | head -n 1)
[ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry runs $exec_name, which is not in bin/"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "the desktop entry's icon is not $id"
for size in 16 32 48 64 128 256; do
    file "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "$size x $size" ||
        fail "the ${size}x${size} icon is not $size pixels square"
done
# The preparation's entry and the main entry's action run what was installed.
for entry in $prefix/share/applications/*.desktop; do
    for program in $(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry"); do
        [ -x "$prefix/bin/$program" ] || fail "$(basename "$entry") runs $program, which is not in bin/"
    done
done
grep -qx 'Exec=preparar-imagem %f' "$prefix/share/applications/br.com.vavuza.preparar_imagem.desktop" ||
    fail "the preparation's desktop entry does not take a file"
for page in man1/displayctl man1/display-emulator man1/interface_with_modbus man1/preparar-imagem pt_BR/man1/displayctl pt_BR/man1/display-emulator; do
    gzip -t "$prefix/share/man/$page.1.gz" || fail "$page.1.gz is not gzip"
done

# The installed programs start from their new place.
"$prefix/bin/displayctl" --help | grep -q 'displayctl' || fail "the installed displayctl printed no usage"
"$prefix/bin/preparar-imagem" --help | grep -q 'preparar-imagem' ||
    fail "the installed preparar-imagem printed no usage"
# prepare runs as a program of its own, which displayctl finds from its new place.
"$prefix/bin/displayctl" prepare --help | grep -q 'displayctl prepare' ||
    fail "the installed displayctl could not run prepare"
# Each finds its catalogue from its new place: Brazilian Portuguese under pt_BR.
for command in "" prepare; do
    said=$(LOCPATH=$locales LC_ALL=pt_BR.UTF-8 "$prefix/bin/displayctl" $command --frob 2>&1 || true)
    grep -q "opção desconhecida '--frob'" <<<"$said" ||
        fail "the installed displayctl $command spoke no Portuguese under pt_BR: $said"
done
"$prefix/bin/display-emulator" --no-window >"$prefix/port" 2>/dev/null &
emulator=$!
for _ in $(seq 100); do
    grep -q '^PORT /' "$prefix/port" && break
    kill -0 "$emulator" 2>/dev/null || fail "the installed emulator ended"
    sleep 0.1
done
grep -q '^PORT /' "$prefix/port" || fail "the installed emulator named no port"
echo "install_test: ${#expected[@]} files installed, programs start"
