#!/usr/bin/env bash
# Installs what is missing (with the test tools), builds and runs every test.
# Without a display the tests run under a private Xvfb. Then the Windows build:
# cross-built with MinGW-w64 and tested under Wine (scripts/build-windows.sh;
# ORVANE_WINDOWS=0 leaves it out).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh" --tests
"$here/scripts/build.sh"
build="${ORVANE_BUILD_DIR:-$here/build}"
status=0
if [ -z "${DISPLAY:-}" ]; then
  (cd "$build" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)") || status=$?
else
  (cd "$build" && ctest --output-on-failure -j "$(nproc)") || status=$?
fi
if [ "${ORVANE_WINDOWS:-1}" != 0 ]; then
  "$here/scripts/build-windows.sh" || status=$?
fi
exit "$status"
