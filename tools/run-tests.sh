#!/usr/bin/env bash
# Installs what is missing, checks the house format, builds with warnings as errors and runs the whole
# test suite.
# Extra arguments go to ctest (for example: -L unit, or -R tst_mainwindow).
# Tests run in parallel; those sharing a test network or other resources are serialised by ctest's
# fixtures and resource locks.
# Without arguments the sanitizer and fuzzing stage follows (tools/sanitize.sh; RYDECK_SANITIZE_STAGE=0
# leaves it out). The exit status is that of the suite, or 1 when the later stage failed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh test
bash tools/check-format.sh
RYDECK_WERROR=ON bash tools/build.sh
status=0
(cd build && ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@") || status=$?
if [ $# -eq 0 ] && [ "${RYDECK_SANITIZE_STAGE:-1}" != 0 ]; then
    bash tools/sanitize.sh || status=1
fi
exit $status
