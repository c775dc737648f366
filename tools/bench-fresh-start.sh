#!/usr/bin/env bash
# The first start on a freshly made Debian 12, from `git clone` to the window:
#   sudo bash tools/bench-fresh-start.sh WORK_DIR [REVISION]
# Makes a minimal Debian 12 root with debootstrap in WORK_DIR/base (once;
# later runs reuse it), copies it, clones this repository at REVISION (HEAD)
# inside the copy and runs `bash tools/start.sh` there, each line of its
# output stamped with the time. The window opens on an Xvfb display of the
# host, where one idle X client (tools/window-start.py --wait) notes when it
# maps: polling for the window would slow the build it waits for.
# Needs root, debootstrap, Xvfb, python3 and libX11.
set -euo pipefail
work=$(realpath "$1")
revision=${2:-HEAD}
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
revision=$(git -C "$repo" rev-parse "$revision")
for tool in debootstrap Xvfb python3 chroot; do
    command -v "$tool" >/dev/null || { echo "bench-fresh-start: $tool is missing" >&2; exit 1; }
done

mkdir -p "$work"
if [ ! -x "$work/base/bin/bash" ]; then
    rm -rf "$work/base.part"
    debootstrap --variant=minbase --include=git,ca-certificates bookworm "$work/base.part" >"$work/debootstrap.log"
    mv "$work/base.part" "$work/base"
fi

root="$work/run"
display=:$((90 + RANDOM % 100))
mounted=()
cleanup() {
    set +e
    [ -n "${xvfb:-}" ] && kill "$xvfb"
    pkill -f "$root/root/proj/build/" 2>/dev/null
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}"; done
}
trap cleanup EXIT
rm -rf "$root"
cp -a "$work/base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/src" "$root/tmp/.X11-unix"
mount_into() { mount "$@"; mounted+=("${!#}"); }
mount_into -t proc proc "$root/proc"
mount_into --bind /dev "$root/dev"
mount_into --bind /dev/pts "$root/dev/pts"
mount_into --bind "$repo" "$root/src"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
mount_into --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

cat >"$root/root/first-start.sh" <<EOF
set -e
git config --global --add safe.directory '*'
echo "\$(date +%s.%N) clone"
git clone -q /src /root/proj
cd /root/proj
git checkout -q $revision
export DISPLAY=$display
bash tools/start.sh 2>&1 | while IFS= read -r line; do echo "\$(date +%s.%N) \$line"; done
EOF

log="$work/start.log"
map="$work/map.log"
DISPLAY=$display python3 "$repo/tools/window-start.py" --wait "Zivizivo do Vavuza" 1800 >"$map" &
waiter=$!
while ! grep -q ready "$map" 2>/dev/null; do sleep 0.1; done
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash /root/first-start.sh >"$log" 2>&1 &
if ! wait "$waiter"; then
    echo "bench-fresh-start: no window; the end of $log:" >&2
    tail -20 "$log" >&2
    exit 1
fi
# The tools build after the window shows (an older start.sh built them before).
if grep -q tools-build.log "$root/root/proj/tools/start.sh"; then
    for _ in $(seq 1200); do grep -qE 'are ready in|did not build' "$log" && break; sleep 0.5; done
fi

at() { grep -m1 -E "$1" "$log" | cut -d' ' -f1; }
since() { printf '%6.1f s' "$(echo "$1 - $t0" | bc)"; }
t0=$(at ' clone$')
shown=$(tail -1 "$map")
echo "revision $revision, $(chroot "$root" dpkg-query -W | wc -l) packages installed in all"
echo "install starts    $(since "$(at ' (Missing Debian packages|Installing):')")"
echo "build starts      $(since "$(at ' \[1/[0-9]+\]')")"
echo "window shown      $(since "$shown")"
ready=$(at 'are ready in' || true)
[ -n "$ready" ] && echo "tools ready       $(since "$ready")"
grep -q 'did not build' "$log" && echo "the tools did not build: see $root/root/proj/build/tools-build.log"
echo "(the output of start.sh, stamped: $log)"
