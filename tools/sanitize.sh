#!/usr/bin/env bash
# The hostile-input stage of the test run (tools/run-tests.sh runs it after the normal suite):
# builds the unit and net tests and the fuzz targets with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, -O1, in ./build-san), runs those tests and every fuzz target
# over its seeds, then fuzzes each target for RYDECK_FUZZ_SECONDS seconds (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${RYDECK_FUZZ_SECONDS:-30}
compiler=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$compiler" ]; then
    echo "sanitize: clang++ is missing (tools/deps.sh test installs it)" >&2
    exit 1
fi
# CMake drops the options given here when it meets another compiler in an existing build folder.
if [ -f build-san/CMakeCache.txt ] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$compiler" build-san/CMakeCache.txt; then
    rm -rf build-san
fi
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DRYDECK_SANITIZE=address,undefined >/dev/null
cmake --build build-san -j"$(nproc)" --target rydeck_unit_net_tests rydeck_fuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
status=0
# The emulator's own test is Python: the normal run has it.
(cd build-san && ctest --output-on-failure --no-tests=error -j"$(nproc)" -L 'unit|net|fuzz' -LE slow \
    -E '^test_ryemu$') || status=1
bash tools/fuzz.sh "$seconds" build-san || status=1
exit $status
