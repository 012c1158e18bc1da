#!/usr/bin/env bash
# Many emulated players answering one discovery request (needs root: own test network).
#   bench/discovery_players.sh [COUNTS...]            default: 250 1000
#   BENCH_TOOL_CMD="./build/bench/mybench" bench/discovery_players.sh 250 1000
# For each count: a fresh emulator with that many players (FTP off), then one discovery request
# from the tool's namespace by the raw-socket peer (bench/discovery_receiver.py) with the default
# receive buffer and with a 4 MiB one. With BENCH_TOOL_CMD set, that command also runs in the
# tool's namespace with BENCH_PLAYERS=<count> and the RYDECK_* variables of tools/testnet.sh, so a
# benchmark of the tool can print its figures next to the peer's (ratio = distinct senders / players).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "bench: needs root (network namespaces)" >&2; exit 77; }
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(250 1000)
python=/usr/bin/python3
[ -x "$python" ] || python=python3
net="rb$(printf '%x' $$)"  # this run's own
work=$(mktemp -d /tmp/rybench-XXXXXX)
emu_pid=""
cleanup() {
    [ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null && wait "$emu_pid" 2>/dev/null || true
    tools/testnet.sh down "$net" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
tools/testnet.sh up "$net" >/dev/null

for n in "${counts[@]}"; do
    start=$(date +%s.%N)
    tools/testnet.sh players "$net" "$python" tools/emulator/ryemu.py --players "$n" --ftp off \
        --log-dir "$work/logs-$n" >"$work/emu-$n.out" 2>&1 &
    emu_pid=$!
    for _ in $(seq 1 600); do
        grep -q "^ryemu: ready" "$work/emu-$n.out" && break
        kill -0 "$emu_pid" 2>/dev/null || { cat "$work/emu-$n.out" >&2; exit 1; }
        sleep 0.1
    done
    ready=$(date +%s.%N)
    echo "emulator: $n players ready in $(awk "BEGIN{printf \"%.2f\", $ready - $start}") s"
    echo -n "peer default buffer: "
    tools/testnet.sh tool "$net" "$python" bench/discovery_receiver.py --players "$n"
    echo -n "peer 4 MiB buffer:   "
    tools/testnet.sh tool "$net" "$python" bench/discovery_receiver.py --players "$n" --rcvbuf 4194304
    if [ -n "${BENCH_TOOL_CMD:-}" ]; then
        echo "tool: $BENCH_TOOL_CMD"
        BENCH_PLAYERS=$n tools/testnet.sh tool "$net" sh -c "$BENCH_TOOL_CMD"
    fi
    kill "$emu_pid"; wait "$emu_pid" 2>/dev/null || true
    emu_pid=""
done
