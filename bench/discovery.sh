#!/usr/bin/env bash
# Discovery benchmark of the tool: 250 and 1000 emulated players answer one search, through the
# players' scenario (bench/discovery_players.sh, which also runs the raw-socket peer). The tool's
# listener and sending step run twice per count: reading at once, and with its thread kept busy for
# 500 ms after the request (as the network thread can be), so that the burst must wait in the
# receive buffer. Needs root (private test network).
#   bench/discovery.sh [BUILD_DIR] [COUNTS...]        defaults: build, 250 1000
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
bin="$(pwd)/$build/bench/discoverybench"
[ -x "$bin" ] || { echo "bench: build first ($bin missing)" >&2; exit 2; }
export BENCH_TOOL_CMD="\"$bin\" --expect \$BENCH_PLAYERS; \"$bin\" --expect \$BENCH_PLAYERS --busy-ms 500"
exec bench/discovery_players.sh "$@"
