#!/usr/bin/env bash
# Configures and builds Orvane into build/ (or $ORVANE_BUILD_DIR). Warnings
# are errors for every build, so that run.sh and test.sh share one build
# folder and compile each file once. The tests are built when GoogleTest is
# installed (test.sh installs it).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DORVANE_WERROR=ON ${ORVANE_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
