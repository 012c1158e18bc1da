#!/usr/bin/env bash
# Fuzzes every target of a sanitizer build for a while, starting from its seed corpus.
#   tools/fuzz.sh [seconds per target, default 30] [build folder, default build-san]
# New inputs go to a scratch corpus in the build folder and findings (crash-*, timeout-*, leak-*,
# oom-*) to <build>/fuzz/findings; the seeds in fuzz/corpus are not changed. Exit status 1 when a
# target found anything.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${2:-build-san}
targets=(fuzz_discovery fuzz_tcpframing fuzz_ftpreply fuzz_listing fuzz_configini)
findings=$build/fuzz/findings
mkdir -p "$findings"
status=0
for t in "${targets[@]}"; do
    if [ ! -x "$build/fuzz/$t" ]; then
        echo "fuzz: $build/fuzz/$t is not built" >&2
        status=1
        continue
    fi
    work=$build/fuzz/work/$t
    mkdir -p "$work"
    cmd=("$build/fuzz/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048
         -artifact_prefix="$findings/$t-" -print_final_stats=1 "$work" "fuzz/corpus/$t")
    # The FTP target's scripted server names data ports at random; in a network namespace of its
    # own only its own listeners are there to be reached.
    if [ "$t" = fuzz_ftpreply ] && [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
        cmd=(unshare --net sh -c 'ip link set lo up && exec "$@"' sh "${cmd[@]}")
    fi
    log=$build/fuzz/$t.log
    if QT_QPA_PLATFORM=offscreen "${cmd[@]}" >"$log" 2>&1; then
        echo "fuzz: $t: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo '?') runs, nothing found"
    else
        status=1
        echo "fuzz: $t found a fault; the input is in $findings, the log in $log:" >&2
        tail -n 40 "$log" >&2
    fi
done
exit $status
