#!/usr/bin/env bash
# Brings each catalogue up to date with its program's English texts: new texts
# appear untranslated (the catalogue test then fails until they are
# translated), changed ones are marked fuzzy, and gone ones become obsolete.
#   tools/update-po.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
update() {
    local domain=$1
    shift
    local pot
    pot=$(mktemp)
    xgettext --keyword=N_ --from-code=UTF-8 --language=C++ --omit-header -o "$pot" "$@"
    for po in po/"${domain//-/_}"/*.po; do
        msgmerge --quiet --update --backup=none "$po" "$pot"
    done
    rm -f "$pot"
}
update display-emulator display_emulator/emulator_texts.h
update displayctl displayctl/displayctl_texts.h displayctl_prepare/prepare_texts.h
