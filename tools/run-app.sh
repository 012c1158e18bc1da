#!/usr/bin/env bash
# Installs what running needs when missing, builds the application alone and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh run
bash tools/build.sh rydeck
exec ./build/rydeck "$@"
