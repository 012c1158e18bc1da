#!/usr/bin/env bash
# Saves a PNG of the main window with three found players in its device list, under Xvfb.
# Usage: tools/screenshot_devices.sh [output.png] [language]   (default: docs/devicelist.png, 0 English; 1 Polish)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/devicelist.png}
language=${2:-0}
mkdir -p "$(dirname "$out")"
[ -x build/tools/devicelist_demo ] || bash tools/build.sh
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp &
xvfb=$!
home=$(mktemp -d)
app=
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$home"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
DISPLAY=$display XDG_CONFIG_HOME=$home HOME=$home ./build/tools/devicelist_demo "$language" &
app=$!
sleep 3
DISPLAY=$display import -window root "$out"
echo "saved $out"
