#!/usr/bin/env bash
# Starts the application under Xvfb and saves a PNG of the screen with its main window.
# Usage: tools/screenshot.sh [output.png] [language]   (default: docs/mainwindow.png, 0 = English; 1 = Polish)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/mainwindow.png}
language=${2:-0}
mkdir -p "$(dirname "$out")"
[ -x build/rydeck ] || bash tools/build.sh
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp &
xvfb=$!
home=$(mktemp -d)
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$home"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
# A fresh settings home, so the picture shows the first-run window.
mkdir -p "$home/RYK"
printf '[General]\nlanguage=%s\n' "$language" > "$home/RYK/Rydeck.conf"
DISPLAY=$display XDG_CONFIG_HOME=$home HOME=$home ./build/rydeck &
app=$!
sleep 3
DISPLAY=$display import -window root "$out"
echo "saved $out"
