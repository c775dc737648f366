#!/usr/bin/env python3
"""The cost of large PNGs in `displayctl prepare`, the decoding child included.

tools/bench-prepare-png.py [BUILD_DIR [RUNS]]

Makes each case with tools/make-fuzz-corpus.py's PNG of zeros at Deflate's
best (the most pixels a file of a few hundred kB can carry) and prepares it
RUNS times (3 unless given) through the real program and its child. Prints,
for each run, the exit status, the CPU seconds of the program and its child
together (user + system, from wait4), the peak resident memory of the
largest process, and the peak of the program and its child together
(their resident sets summed, sampled every 5 ms from /proc)."""

import os
import runpy
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The maker of the fuzz seeds, for its PNG of zeros.
zeros_png = runpy.run_path(os.path.join(ROOT, "tools", "make-fuzz-corpus.py"))["zeros_png"]

CASES = [
    # name, width, height, bit depth, interlaced, options of prepare
    ("8-bit RGB, 100 MP (10000 x 10000)", 10000, 10000, 8, 0, []),
    ("the same, --fit cover (window placed along the height)", 10000, 10000, 8, 0,
     ["--fit", "cover"]),
    ("the same, --fit cover --resample linear", 10000, 10000, 8, 0,
     ["--fit", "cover", "--resample", "linear"]),
    ("8-bit RGB, 100 MP, 16000 x 6250 (window placed along the width)", 16000, 6250, 8, 0, []),
    ("8-bit RGB, 100 MP, 1600 x 62500, --fit cover (rows read twice)", 1600, 62500, 8, 0,
     ["--fit", "cover"]),
    ("16-bit RGB, 30 MP (6000 x 5000)", 6000, 5000, 16, 0, []),
    ("16-bit RGB, 100 MP (10000 x 10000)", 10000, 10000, 16, 0, []),
    ("8-bit RGB, 40 MP (8000 x 5000), interlaced", 8000, 5000, 8, 1, []),
    ("8-bit RGB, 100 MP (10000 x 10000), interlaced", 10000, 10000, 8, 1, []),
    ("16-bit RGB, 24 MP (6000 x 4000), interlaced", 6000, 4000, 16, 1, []),
]


def tree(pid):
    """pid and every process below it."""
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        try:
            with open("/proc/%d/task/%d/children" % (p, p)) as f:
                todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return found


def resident_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run(command, work):
    """Runs command under GNU time: its status, last words, CPU seconds and
    largest resident set (of the program and its child, from wait4), and
    the peak of their resident sets summed."""
    times = os.path.join(work, "time")
    process = subprocess.Popen(["/usr/bin/time", "-o", times, "-f", "%U %S %M"] + command,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    peak_sum = 0
    while process.poll() is None:
        peak_sum = max(peak_sum, sum(resident_kib(p) for p in tree(process.pid)[1:]))
        time.sleep(0.005)
    said = process.stderr.read().decode(errors="replace").strip().splitlines()
    with open(times) as f:
        user, system, largest = f.read().split("\n")[-2].split()
    return (process.returncode, said[-1] if said else "", float(user) + float(system),
            int(largest), peak_sum)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    program = os.path.join(ROOT, build, "displayctl")
    print("| case | bytes | exit | CPU s | peak MiB, largest process | peak MiB, all together |")
    print("|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        for name, width, height, depth, interlace, options in CASES:
            path = os.path.join(work, "case.png")
            with open(path, "wb") as out:
                out.write(zeros_png(width, height, depth, interlace))
            size = os.path.getsize(path)
            for _ in range(runs):
                status, said, cpu, largest, peak_sum = run(
                    [program, "prepare"] + options + [path, os.path.join(work, "out.png")], work)
                words = (" " + said.replace(path, "FILE")[:90]) if status else ""
                print("| %s | %d | %d%s | %.2f | %d | %d |" % (
                    name, size, status, words, cpu, largest // 1024, peak_sum // 1024))
                sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
