#!/usr/bin/env bash
# Installs what is missing (with the test tools), builds and runs every test.
# Without a display the tests run under a private Xvfb.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh" --tests
"$here/scripts/build.sh"
build="${ORVANE_BUILD_DIR:-$here/build}"
cd "$build"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)"
else
  exec ctest --output-on-failure -j "$(nproc)"
fi
