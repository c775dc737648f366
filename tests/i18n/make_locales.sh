#!/bin/sh
# make_locales.sh DIR: compiles pt_BR.UTF-8 and en_US.UTF-8 into DIR, for
# LOCPATH, so that the language tests need no locale set up on the machine.
set -eu
dir=$1
mkdir -p "$dir"
for locale in pt_BR en_US; do
    [ -f "$dir/$locale.UTF-8/LC_CTYPE" ] && continue
    # localedef exits 1 on warnings of the locale sources; the files are made.
    localedef -i "$locale" -f UTF-8 "$dir/$locale.UTF-8" 2>/dev/null || true
    if [ ! -f "$dir/$locale.UTF-8/LC_CTYPE" ]; then
        echo "make_locales: could not compile $locale.UTF-8 (is the locales package installed?)" >&2
        exit 1
    fi
done
