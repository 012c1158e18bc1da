#!/usr/bin/env bash
# Upload of one configuration with 20 media files through the connection manager against curl, to one
# emulated player in a private test network (root). Prints both times and the ratio curl/tool.
#   bench/upload.sh [BUILD_DIR] [TOTAL_MiB]        defaults: build, 1024
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
total=${2:-1024}
bin="$(pwd)/$build/bench/uploadbench"
[ -x "$bin" ] || { echo "bench: build the uploadbench target first ($bin missing)" >&2; exit 2; }
name="ub$$"
trap 'tools/testnet.sh down "$name" >/dev/null 2>&1 || true' EXIT
tools/testnet.sh up "$name" >/dev/null
export RYDECK_EMULATOR="$(pwd)/tools/emulator/ryemu.py" RYDECK_PYTHON=/usr/bin/python3 QT_QPA_PLATFORM=offscreen
tools/testnet.sh tool "$name" "$bin" "$total"
