#!/usr/bin/env bash
# Times `displayctl send-image` to a pty (no baud limit there), so the figures
# are the host's own cost: start-up, decoding and conversion, the settle pause
# after the command, 46852 one-byte writes and 106 pauses.
#   tools/bench-send-image.sh [BUILD_DIR [RUNS]]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$dir"' EXIT

socat pty,raw,echo=0,link="$dir/program" pty,raw,echo=0,link="$dir/device" &
for _ in $(seq 100); do [ -e "$dir/device" ] && break; sleep 0.05; done
cat "$dir/device" >/dev/null &

# A 342 x 134 RGB picture.

python3 - "$dir/picture.png" <<'PY'
import struct, sys, zlib
w, h = 342, 134
raw = b"".join(b"\0" + b"".join(bytes(((x * 5) % 256, (y * 2) % 256, (x ^ y) % 256)) for x in range(w)) for y in range(h))
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

echo "displayctl send-image to a pty, $runs runs (seconds):"
for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$build/displayctl" send-image "$dir/program" "$dir/picture.png"
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "  %.3f\n", e - s }'
done
echo "The stream alone takes 4.07 s on a 115200 baud line (46852 bytes, 10 bit times each)."
