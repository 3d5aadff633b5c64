#!/usr/bin/env bash
# Configures and builds Orvane into build/ (or $ORVANE_BUILD_DIR).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja ${ORVANE_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
