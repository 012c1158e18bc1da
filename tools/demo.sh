#!/usr/bin/env bash
# Demonstration without hardware: test network, N emulated players and Rydeck in the tool's namespace.
#   tools/demo.sh [N] [--keep] [-- extra emulator arguments]
# Needs root (network namespaces) and a display. See tools/emulator/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."

count=5
keep=0
extra=()
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then count=$1; shift; fi
while [ $# -gt 0 ]; do
    case "$1" in
        --keep) keep=1 ;;
        --) shift; extra=("$@"); break ;;
        *) echo "usage: $0 [N] [--keep] [-- emulator arguments]" >&2; exit 2 ;;
    esac
    shift
done
if [ "$(id -u)" -ne 0 ]; then
    echo "demo: needs root (network namespaces); try: sudo -E $0 $count" >&2
    exit 1
fi
python=/usr/bin/python3
[ -x "$python" ] || python=python3
[ -x build/rydeck ] || bash tools/build.sh

# A network of this run's own: a second demo or a test run never tears this one down.
net="demo$(printf '%x' $$)"
dir=$(mktemp -d "/tmp/rydeck-$net-XXXXXX")
tools/testnet.sh up "$net"
if [ "$keep" -eq 0 ]; then
    trap 'tools/testnet.sh down "$net" >/dev/null' EXIT
    trap 'exit 130' INT TERM
fi

tools/testnet.sh players "$net" "$python" tools/emulator/ryemu.py --players "$count" --sample-files \
    --log-dir "$dir/logs" ${extra[@]+"${extra[@]}"} >"$dir/emulator.out" 2>&1 &
for _ in $(seq 1 300); do
    grep -q "^ryemu: ready" "$dir/emulator.out" 2>/dev/null && break
    if ! kill -0 $! 2>/dev/null; then cat "$dir/emulator.out" >&2; exit 1; fi
    sleep 0.1
done
grep -q "^ryemu: ready" "$dir/emulator.out" || { echo "demo: the emulator did not start" >&2; cat "$dir/emulator.out" >&2; exit 1; }
cat "$dir/emulator.out"
echo "demo: network $net; players 198.18.0.10 upwards, passwords = serial numbers (RY000001 ...); event logs in $dir/logs"
tools/testnet.sh tool "$net" ./build/rydeck || true
if [ "$keep" -eq 1 ]; then
    echo "demo: network and players still running; stop them with: tools/testnet.sh down $net"
fi
