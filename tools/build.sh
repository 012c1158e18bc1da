#!/usr/bin/env bash
# Configures and builds Rydeck into ./build: the given targets (for example: rydeck), or everything
# (the application, its tests, tools and benchmarks) when none is given.
set -euo pipefail
cd "$(dirname "$0")/.."
# RYDECK_WERROR=ON (the test run sets it) makes compiler warnings errors; the build remembers the choice.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${RYDECK_WERROR:+-DRYDECK_WERROR=$RYDECK_WERROR} >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" ${targets[@]+"${targets[@]}"}
