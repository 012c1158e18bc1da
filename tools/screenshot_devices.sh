#!/usr/bin/env bash
# Saves a PNG of the real application under Xvfb after its own "Search devices" has found emulated
# players in a test network of this run. Needs root (network namespaces), Xvfb, xdotool and ImageMagick
# (tools/deps.sh test).
# Usage: tools/screenshot_devices.sh [output.png] [language] [players]
#        (default: docs/devicelist.png, 0 English; 1 Polish; 5 players)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/devicelist.png}
language=${2:-0}
count=${3:-5}
if [ "$(id -u)" -ne 0 ]; then
    echo "screenshot_devices: needs root (network namespaces)" >&2
    exit 1
fi
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshot_devices: $tool is missing (tools/deps.sh test)" >&2; exit 1; }
done
python=/usr/bin/python3
[ -x "$python" ] || python=python3
[ -x build/rydeck ] || bash tools/build.sh
mkdir -p "$(dirname "$out")"

net="shot$(printf '%x' $$)"
dir=$(mktemp -d "/tmp/rydeck-$net-XXXXXX")
display=:$((90 + RANDOM % 100))
xvfb=
cleanup() {
    # Taking the network down also ends the emulator and the application inside it.
    tools/testnet.sh down "$net" >/dev/null 2>&1 || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

tools/testnet.sh up "$net" >/dev/null
tools/testnet.sh players "$net" "$python" tools/emulator/ryemu.py --players "$count" --sample-files \
    --log-dir "$dir/logs" >"$dir/emulator.out" 2>&1 &
for _ in $(seq 1 300); do
    grep -q "^ryemu: ready" "$dir/emulator.out" 2>/dev/null && break
    sleep 0.1
done
grep -q "^ryemu: ready" "$dir/emulator.out" || { echo "screenshot_devices: the emulator did not start" >&2; cat "$dir/emulator.out" >&2; exit 1; }

Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display

# Fresh settings, so the window has its default size and the chosen language.
mkdir -p "$dir/home/RYK"
printf '[General]\nlanguage=%s\n' "$language" > "$dir/home/RYK/Rydeck.conf"
XDG_CONFIG_HOME=$dir/home HOME=$dir/home tools/testnet.sh tool "$net" ./build/rydeck >"$dir/rydeck.out" 2>&1 &
window=$(timeout 30 xdotool search --sync --onlyvisible --name "ZE Rodoreveri Zavodi" | head -1)
[ -n "$window" ] || { echo "screenshot_devices: no window" >&2; cat "$dir/rydeck.out" >&2; exit 1; }
sleep 2

# F5 is Devices > Search, as a user would press it.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key F5
eval "$(xdotool getwindowgeometry --shell "$window")"
first=$(printf 'RY%06d' 1)
for _ in $(seq 1 100); do
    grep -q '"what": "reply"' "$dir/logs/$first.jsonl" 2>/dev/null && break
    sleep 0.1
done
grep -q '"what": "reply"' "$dir/logs/$first.jsonl" 2>/dev/null \
    || { echo "screenshot_devices: the search did not reach the players" >&2; exit 1; }
# The wait dialog closes after 750 ms; the rows are in by then.
sleep 2
xdotool mousemove 1399 899
import -window root -crop "${WIDTH}x${HEIGHT}+0+0" +repage "$out"
echo "saved $out"
