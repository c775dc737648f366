#!/usr/bin/env python3
"""The operator's part in the window "Preparar imagem", by the keyboard on the
X display in $DISPLAY: once the window shows, Alt+S ("Salvar", which waits for
the refined view) until the save dialog opens, Return there to take the
suggested name, and so on until the window has closed, which is what saving
does when the file dialog started it.

    save_prepared.py SECONDS

Each step goes to stderr with its time, so that a road that stalls says
where; after SECONDS it exits 1 naming what it was still waiting for.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x_keys  # noqa: E402

WINDOW, SAVE_DIALOG = "Preparar imagem", "Salvar imagem preparada"
start = time.time()


def say(text):
    print(f"save_prepared: {time.time() - start:6.1f} s: {text}", file=sys.stderr, flush=True)


def main():
    limit = float(sys.argv[1])
    if not x_keys.wait_for(WINDOW, limit):
        say(f'no window "{WINDOW}" after {limit:.0f} s')
        return 1
    say(f'"{WINDOW}" shows')
    presses = {"alt+s": 0, "Return": 0}
    while time.time() - start < limit:
        dialog = x_keys.find(SAVE_DIALOG)
        if dialog:
            x_keys.press_in(dialog, ["Return"])
            presses["Return"] += 1
            say(f'Return in "{SAVE_DIALOG}"')
            time.sleep(1)  # saving closes the window: let it
        else:
            window = x_keys.find(WINDOW)
            if not window:
                say(f'"{WINDOW}" has closed')
                return 0
            x_keys.press_in(window, ["alt+s"])
            presses["alt+s"] += 1
            if presses["alt+s"] == 1 or presses["alt+s"] % 10 == 0:
                say(f'Alt+S in "{WINDOW}" ({presses["alt+s"]} so far)')
        time.sleep(0.5)
    say(f'"{WINDOW}" still open after {limit:.0f} s: Alt+S pressed {presses["alt+s"]} times, '
        f'Return {presses["Return"]} times in "{SAVE_DIALOG}"')
    return 1


sys.exit(main())
