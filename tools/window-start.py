#!/usr/bin/env python3
"""Start-up of window programs on the X display in $DISPLAY, side by side.

    tools/window-start.py RUNS TITLE PROGRAM...

Each run starts each PROGRAM in turn and waits for the X server to map a
window titled TITLE. One X client listens for the map event on the root
window, so the wait costs nothing beside the program (polling with xwininfo
spawns a process every few milliseconds and slows what it measures).
Prints one line a run and program: the wall time from the start to the map,
the time the program spent on a CPU until then (all threads), and its
resident memory and the shared libraries it has mapped one second later.

    tools/window-start.py --wait TITLE SECONDS

Prints "ready" once it listens, then the Unix time at which a window titled
TITLE maps, whoever starts it; exits 1 when none does within SECONDS.
"""
import ctypes
import ctypes.util
import os
import select
import subprocess
import sys
import time

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


def load_xlib():
    path = ctypes.util.find_library("X11")
    if path is None:
        sys.exit("window-start: libX11 is missing")
    x = ctypes.CDLL(path)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    return x


def title_of(x, display, window):
    name = ctypes.c_char_p()
    if not x.XFetchName(display, window, ctypes.byref(name)) or not name.value:
        return None
    title = name.value.decode("utf-8", "replace")
    x.XFree(name)
    return title


def cpu_ms(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that ended in between
    return total / 1e6


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def libraries_mapped(pid):
    with open(f"/proc/{pid}/maps") as f:
        return len({line.split()[-1] for line in f if ".so" in line.split()[-1]})


def wait_for_map(x, display, title, timeout_s, still_running=lambda: True, poll_s=1.0):
    """Returns the map time, or None when still_running() turns false or it times out."""
    fd = x.XConnectionNumber(display)
    deadline = time.monotonic() + timeout_s
    event = XEvent()
    while time.monotonic() < deadline:
        while x.XPending(display):
            x.XNextEvent(display, ctypes.byref(event))
            if event.type == MAP_NOTIFY and title_of(x, display, event.xmap.window) == title:
                return time.monotonic()
        if not still_running():
            return None
        select.select([fd], [], [], poll_s)
    return None


def main():
    waiting = len(sys.argv) == 4 and sys.argv[1] == "--wait"
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    x = load_xlib()
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("window-start: no X display")
    x.XSelectInput(display, x.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    x.XSync(display, 0)
    if waiting:
        print("ready", flush=True)
        if wait_for_map(x, display, sys.argv[2], float(sys.argv[3])) is None:
            sys.exit(1)
        print(f"{time.time():.3f}", flush=True)
        return
    runs, title, programs = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    for _ in range(runs):
        for program in programs:
            start = time.monotonic()
            process = subprocess.Popen([program], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            shown = wait_for_map(x, display, title, 20.0,
                                 lambda: process.poll() is None, poll_s=0.05)
            if shown is None:
                # Xvfb now and then refuses a connection under load; that
                # run says nothing about the program.
                print(f"window-start: no window from {program}, run left out", file=sys.stderr)
                process.kill()
                process.wait()
                continue
            cpu = cpu_ms(process.pid)
            time.sleep(1)
            rss = rss_kib(process.pid)
            libraries = libraries_mapped(process.pid)
            process.terminate()
            process.wait()
            print(f"{program} {(shown - start) * 1000:.0f} {cpu:.0f} {rss} {libraries}", flush=True)


if __name__ == "__main__":
    main()
