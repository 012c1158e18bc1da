#!/usr/bin/env bash
# Uploads to 16 emulated players limited to 10 MB/s each, 50 MiB each, through the connection manager:
# one player at a time against 8 at once, in one run inside a private test network (root). Prints both
# times and their ratio.
#   bench/parallel.sh [BUILD_DIR] [PLAYERS] [MiB_EACH] [BYTES_PER_S] [AT_ONCE]
#   defaults: build 16 50 10000000 8
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bin="$(pwd)/$build/bench/parallelbench"
[ -x "$bin" ] || { echo "bench: build the parallelbench target first ($bin missing)" >&2; exit 2; }
name="pb$$"
trap 'tools/testnet.sh down "$name" >/dev/null 2>&1 || true' EXIT
tools/testnet.sh up "$name" >/dev/null
export RYDECK_EMULATOR="$(pwd)/tools/emulator/ryemu.py" RYDECK_PYTHON=/usr/bin/python3 QT_QPA_PLATFORM=offscreen
tools/testnet.sh tool "$name" "$bin" "${2:-16}" "${3:-50}" "${4:-10000000}" "${5:-8}"
