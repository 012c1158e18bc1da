#!/usr/bin/env bash
# Configures and builds Rydeck into ./build: the given targets (for example: rydeck), or everything
# (the application, its tests, tools and benchmarks) when none is given.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" ${targets[@]+"${targets[@]}"}
