#!/bin/sh
# The operator's part in the window "Preparar imagem", by the keyboard on the
# X display: once the window shows, Alt+S ("Salvar") until the save dialog
# opens (the button waits for the refined view), then Return to take the
# suggested name.
#   save_prepared.sh X_KEYS_PY
set -eu
keys=$1
python3 "$keys" 30 "Preparar imagem" || { echo "save_prepared: no window \"Preparar imagem\"" >&2; exit 1; }
tries=0
until python3 "$keys" 0.5 "Salvar imagem preparada" Return; do
    tries=$((tries + 1))
    if [ "$tries" -gt 60 ]; then
        echo "save_prepared: \"Salvar\" opened no save dialog" >&2
        exit 1
    fi
    python3 "$keys" 1 "Preparar imagem" alt+s || true
done
