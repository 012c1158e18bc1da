#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
# Extra arguments go to ctest (for example: -L unit, or -R tst_mainwindow).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh
cd build
ctest --output-on-failure --no-tests=error "$@"
