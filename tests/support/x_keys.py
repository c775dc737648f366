#!/usr/bin/env python3
"""Drives windows on the X display in $DISPLAY with XTest, as a user's keys do.

    x_keys.py TIMEOUT TITLE KEY... : waits up to TIMEOUT seconds for a mapped
    window titled TITLE, puts the pointer in it and presses each KEY
    ("alt+s", "Return"); exits 1 when no such window shows.
"""
import ctypes
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
Window = ctypes.c_ulong
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]


class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", Window), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Attributes)]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("x_keys.py: no X display")


def children(window):
    root, parent = Window(), Window()
    kids = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(kids), ctypes.byref(count)):
        return []
    found = [kids[i] for i in range(count.value)]
    if kids:
        x11.XFree(kids)
    return found


def find(title, window=None):
    window = window or x11.XDefaultRootWindow(display)
    for child in children(window):
        name = ctypes.c_char_p()
        if x11.XFetchName(display, child, ctypes.byref(name)) and name.value:
            text = name.value.decode("utf-8", "replace")
            attributes = Attributes()
            x11.XGetWindowAttributes(display, child, ctypes.byref(attributes))
            if text == title and attributes.map_state == 2:  # IsViewable
                return attributes
        deeper = find(title, child)
        if deeper:
            return deeper
    return None


def press(key):
    parts = key.split("+")
    codes = [x11.XKeysymToKeycode(display, x11.XStringToKeysym(
        {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}.get(p, p).encode()))
        for p in parts]
    for code in codes:
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
    for code in reversed(codes):
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XSync(display, 0)


def wait_for(title, timeout):
    """The attributes of the mapped window titled TITLE, or None after TIMEOUT seconds."""
    end = time.time() + timeout
    while True:
        window = find(title)
        if window or time.time() > end:
            return window
        time.sleep(0.1)


def press_in(window, keys):
    """Puts the pointer in WINDOW, so that the keyboard's focus follows it, and presses KEYS."""
    xtst.XTestFakeMotionEvent(display, -1, window.x + window.width // 2,
                              window.y + window.height // 2, 0)
    x11.XSync(display, 0)
    time.sleep(0.2)
    for key in keys:
        press(key)
        time.sleep(0.1)


if __name__ == "__main__":
    timeout, title, keys = float(sys.argv[1]), sys.argv[2], sys.argv[3:]
    window = wait_for(title, timeout)
    if not window:
        sys.exit(1)
    press_in(window, keys)
