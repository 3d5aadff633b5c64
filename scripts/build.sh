#!/usr/bin/env bash
# Configures and builds Orvane into build/ (or $ORVANE_BUILD_DIR). Warnings
# are errors for every build, so that run.sh and test.sh share one build
# folder and compile each file once. The tests are built when GoogleTest is
# installed (test.sh installs it). Arguments name the targets to build
# (default: all of them); CMAKE_BUILD_PARALLEL_LEVEL sets the jobs (all cores).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DORVANE_WERROR=ON ${ORVANE_CMAKE_ARGS:-} >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
