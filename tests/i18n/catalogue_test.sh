#!/bin/sh
# catalogue_test.sh CATALOGUE.po TEXTS...: every English text marked in the
# texts files has a translation in the catalogue, none of them fuzzy, and
# each translation keeps its text's printf arguments.
set -eu
po=$1
shift
pot=$(mktemp)
trap 'rm -f "$pot"' EXIT
xgettext --keyword=N_ --from-code=UTF-8 --language=C++ --omit-header -o "$pot" "$@"
if [ "$(grep -c '^msgid ' "$pot")" -lt 1 ]; then
    echo "catalogue_test: no marked text in $*" >&2
    exit 1
fi
# msgcmp counts an untranslated or fuzzy entry as missing.
msgcmp "$po" "$pot"
msgfmt --check -o /dev/null "$po"
echo "catalogue_test: $po translates all $(grep -c '^msgid ' "$pot") texts"
