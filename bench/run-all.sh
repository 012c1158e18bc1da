#!/usr/bin/env bash
# Runs every benchmark of the tool against its peer in the same run and prints one table:
#   measure | Rydeck | peer | ratio (median, min-max over the rounds) | rounds
# A ratio above 1 means Rydeck did better (less time, CPU or memory; more throughput). Figures are
# medians of interleaved rounds; the spread shows how much a loaded machine moved them. A benchmark
# that fails makes the whole run fail: nothing is left out quietly. Needs root (vsftpd, tmpfs media,
# test network). Build first: cmake --build build --target ftpbench bench_storage devicebench discoverybench
# uploadbench parallelbench
# Usage: bench/run-all.sh [build-dir] [rounds]         (defaults: build, 5)
#   FTP_SIZES=256,1024 USB_FILES=20 USB_MIB=1024 DISCOVERY_PLAYERS="250 1000" PARALLEL_PLAYERS=16
#   PARALLEL_MIB=50 override the sizes.
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
[ "$(id -u)" -eq 0 ] || { echo "run-all: needs root" >&2; exit 2; }
for t in ftpbench bench_storage devicebench discoverybench uploadbench parallelbench; do
    [ -x "$build/bench/$t" ] || { echo "run-all: $build/bench/$t is missing; build it first" >&2; exit 2; }
done
work=$(mktemp -d /tmp/runall.XXXXXX)
finish() {
    local status=$?
    # What was measured before a failure is shown, marked as such, never as a table.
    if [ $status -ne 0 ] && [ -s "$work/results.txt" ]; then
        echo "run-all: FAILED (status $status); results so far:" >&2
        cat "$work/results.txt" >&2
    fi
    rm -rf "$work"
}
trap finish EXIT
results=$work/results.txt
notes=$work/notes.txt
: > "$results"
: > "$notes"
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(free -g | awk '/Mem:/ {print $2}') GiB, kernel $(uname -r)"
echo "# load average at start: $(load)"

echo "running FTP ($rounds rounds)..." >&2
"$root/bench/ftp_bench.sh" "${FTP_SIZES:-256,1024}" "$build" "$rounds" | grep '^RESULT' >> "$results"

echo "running USB write ($rounds rounds)..." >&2
"$build/bench/bench_storage" "${USB_FILES:-20}" "${USB_MIB:-1024}" "$rounds" > "$work/storage.txt"
if grep -q '^bench_storage:' "$work/storage.txt"; then cat "$work/storage.txt" >&2; exit 1; fi
grep '^RAW' "$work/storage.txt" | cut -d' ' -f2- | /usr/bin/python3 "$root/bench/summarize.py" >> "$results"
grep '^NOTE' "$work/storage.txt" | cut -d' ' -f2- >> "$notes"

echo "running upload of a configuration to an emulated player..." >&2
# Turns of curl and of the connection manager (request to outcome), one pair per turn.
if ! (cd "$root" && bench/upload.sh "$(realpath --relative-to="$root" "$build")" "${UPLOAD_MIB:-1024}") \
    > "$work/upload.txt" 2> "$work/upload.log"; then
    tail -40 "$work/upload.log" >&2
    exit 1
fi
/usr/bin/python3 - "$work/upload.txt" <<'PY' | /usr/bin/python3 "$root/bench/summarize.py" >> "$results"
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r"files=(\d+) size=(\d+)MiB curl_ms=([\d,]+) tool_request_to_outcome_ms=([\d,]+)", text)
if not m:
    sys.exit("run-all: no result from bench/upload.sh: " + text)
curl = [float(x) / 1000 for x in m.group(3).split(",")]
tool = [float(x) / 1000 for x in m.group(4).split(",")]
for i, (t, c) in enumerate(zip(tool, curl)):
    print("player_upload_%sfiles_%sMiB_s %d %.3f %.3f lower" % (m.group(1), m.group(2), i, t, c))
PY

echo "running uploads to many slow players, one at a time and 8 at once..." >&2
# The peer is the tool itself with one player at a time: the ratio is the gain of 8 at once.
if ! (cd "$root" && bench/parallel.sh "$(realpath --relative-to="$root" "$build")" "${PARALLEL_PLAYERS:-16}" \
    "${PARALLEL_MIB:-50}" 10000000 8) > "$work/parallel.txt" 2> "$work/parallel.log"; then
    tail -40 "$work/parallel.log" >&2
    exit 1
fi
/usr/bin/python3 - "$work/parallel.txt" <<'PY' | /usr/bin/python3 "$root/bench/summarize.py" >> "$results"
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r"players=(\d+) size_each=(\d+)MiB .* at_once=(\d+) one_at_once_ms=(\d+) parallel_ms=(\d+)", text)
if not m:
    sys.exit("run-all: no result from bench/parallel.sh: " + text)
print("upload_%sx%sMiB_%s_at_once_s 0 %.3f %.3f lower" % (m.group(1), m.group(2), m.group(3),
      float(m.group(5)) / 1000, float(m.group(4)) / 1000))
PY

echo "running device list..." >&2
# The peer of each size is the smallest list: the ratio is cost at 250 / cost at 8000 (1 = flat).
"$build/bench/devicebench" "$rounds" > "$work/devices.txt"
awk -v n="$rounds" '/^RESULT/ { printf "RESULT %s %s %s %.3f - - %s\n", $2, $3, $4, ($3 > 0 ? $4 / $3 : 0), n }' \
    "$work/devices.txt" >> "$results"

echo "running discovery..." >&2
(cd "$root" && bench/discovery.sh "$(realpath --relative-to="$root" "$build")" ${DISCOVERY_PLAYERS:-250 1000}) \
    > "$work/discovery.txt"
# Rydeck: distinct players decoded by the tool reading at once; peer: the raw socket, default buffer.
/usr/bin/python3 - "$work/discovery.txt" >> "$results" <<'PY'
import re, sys
count = None; peer = {}; tool = {}
for line in open(sys.argv[1]):
    m = re.match(r"emulator: (\d+) players", line)
    if m: count = int(m.group(1)); continue
    m = re.search(r"peer default buffer: .*distinct=(\d+)", line)
    if m and count: peer[count] = int(m.group(1)); continue
    m = re.search(r"discovery: players (\d+), replies decoded \d+, distinct serial numbers (\d+)", line)
    if m: tool.setdefault(int(m.group(1)), []).append(int(m.group(2)))
for n in sorted(peer):
    # The tool's two runs: reading at once, and with its thread busy for 500 ms after the request.
    if len(tool.get(n, [])) != 2:
        sys.exit("run-all: no result of the tool for %d players" % n)
    for found, kind in zip(tool[n], ("", "_busy_500ms")):
        print("RESULT discovery_%d_players_found%s %d %d %.3f - - 1" % (n, kind, found, peer[n], found / peer[n] if peer[n] else 0))
PY

echo "# load average at end: $(load)"
echo
printf '| %-34s | %10s | %10s | %-20s | %6s |\n' measure Rydeck peer "ratio (min-max)" rounds
printf '|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..36})" "$(printf -- '-%.0s' {1..12})" \
    "$(printf -- '-%.0s' {1..12})" "$(printf -- '-%.0s' {1..22})" "$(printf -- '-%.0s' {1..8})"
while read -r _ m r p ratio lo hi n; do
    if [ "$lo" = "-" ]; then spread="$ratio"; else spread="$ratio ($lo-$hi)"; fi
    printf '| %-34s | %10s | %10s | %-20s | %6s |\n' "$m" "$r" "$p" "$spread" "$n"
done < "$results"
echo
echo "Ratios: above 1 means Rydeck did better. FTP and USB: peer time / Rydeck time, peer CPU / Rydeck CPU,"
echo "peer memory / Rydeck memory (peers: curl, cp); MiBps: Rydeck / peer. upload_*_at_once: time with one"
echo "player at a time / time with several at once (10 MB/s players). players_*: cost per player"
echo "at the smallest list / at the largest (1 = flat). discovery: players found by Rydeck / by a raw socket."
while read -r line; do echo "Also: $line"; done < "$notes"
