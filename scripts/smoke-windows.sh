#!/usr/bin/env bash
# Starts the cross-built orvane.exe under Wine, waits for its main window,
# checks that the window lies within the screen's work area, and closes it
# again. A test of the cross build (smoke_windows), run in the Wine
# session and on the X server of the other tests (wine-session.sh within);
# the window's own behaviour (saving, building, what a screen reader reads)
# is tested by test_ui_win on the same wxMSW.
#   smoke-windows.sh BUILD-FOLDER
set -euo pipefail
build="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/orvane-smoke.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
wine "$build/orvane.exe" >"$work/orvane.log" 2>&1 &
program=$!
# Into a file, not a pipe: a Wine program's helpers may keep a pipe open
# after it has ended (wine-session.sh).
if ! wine "$build/tests/orvane_win_child.exe" window Orvane >"$work/shown"; then
  echo "smoke: orvane.exe showed no window within a minute" >&2
  cat "$work/orvane.log" >&2
  kill "$program" 2>/dev/null || true
  exit 1
fi
shown="$(cat "$work/shown")"
echo "smoke: orvane.exe ${shown}"
faults=0
if ! grep -qF "within the work area: yes" <<<"$shown"; then
  echo "smoke: the window does not fit the screen's work area" >&2
  faults=1
fi
# Closed by its window: the program ends by itself.
if ! timeout 60 tail --pid="$program" -f /dev/null; then
  echo "smoke: orvane.exe did not end after its window was closed" >&2
  kill "$program" 2>/dev/null || true
  exit 1
fi
wait "$program"
echo "smoke: orvane.exe ended with code $?"
exit "$faults"
