#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
# Extra arguments go to ctest (for example: -L unit, or -R tst_mainwindow).
# Tests run in parallel; those sharing a test network or other resources are serialised by ctest's
# fixtures and resource locks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh test
bash tools/build.sh
cd build
ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
