#!/usr/bin/env bash
# A private Wine prefix with one server for a whole test run, shared by the
# Windows test step (build-windows.sh) and the batch-file tests on Linux.
#
#   wine-session.sh start PREFIX     makes and boots PREFIX (a new or empty
#                                    folder) and leaves its server running
#   wine-session.sh exec COMMAND...  runs COMMAND (wine ...) for the session
#   wine-session.sh stop PREFIX      ends the server and every process of
#                                    PREFIX, then removes the folder
#   wine-session.sh run COMMAND...   start in a new temporary folder, COMMAND
#                                    with WINEPREFIX set to it, stop
#   wine-session.sh tests [--screen WxH] [--dpi N] COMMAND...
#                                    run COMMAND as the Windows tests run: in
#                                    their environment, on an X server (of
#                                    that size) and a session bus of its own,
#                                    with Windows' display scale at N DPI
#                                    (default 96; told to COMMAND as
#                                    ORVANE_WINE_DPI)
#   wine-session.sh within COMMAND...
#                                    COMMAND (wine ...) in the session of the
#                                    run or tests under way, else in a tests
#                                    session of its own: the cross build's
#                                    test command (CMake's emulator), so that
#                                    ctest run in the build folder by hand
#                                    gives each test what the test step does
#
# The caller's environment is the session's (DISPLAY, locale, WINEDEBUG...):
# start, exec and stop are called with the same one.
#
# Why one booted server: a server started by wine itself ends the moment its
# last program does (Debian's wineserver runs with -p0), and a wine starting
# while it shuts down fails at once. A booted prefix under a server that
# stays also keeps Wine's own background programs (services, devices) from
# being started again by a test, with the test's output pipe as theirs.
#
# Everything runs without address-space randomisation: without a preloader,
# a randomised layout now and then takes the addresses Wine needs fixed, and
# the program fails at start ("failed to map the shared user data").
set -euo pipefail

# ADDR_NO_RANDOMIZE, inherited by every program started from here on. Where
# a container forbids the change, the session goes on with randomisation.
if (( (16#$(cat /proc/self/personality 2>/dev/null || echo 0) & 16#40000) == 0 )) &&
   setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R "$0" "$@"
fi

log() { printf '[wine-session] %s\n' "$*" >&2; }

start() {
  export WINEPREFIX="$1"
  mkdir -p "$WINEPREFIX"
  # No Mono or Gecko installer prompts while the prefix is made.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  # The server first: the background programs the boot starts then belong
  # to it for the whole run. They and the server keep what they were given
  # as output for as long as they run: the boot's log, never the caller's
  # (a caller reading that to its end would wait for the whole run).
  # It stays while programs follow one another, and ends by itself a
  # minute after the last one should a run be cut short before its stop.
  local boot="$WINEPREFIX.boot.log"
  if ! { wineserver -p60 && wineboot -i; } </dev/null >"$boot" 2>&1; then
    log "wineboot failed in $WINEPREFIX:"
    cat "$boot" >&2
    rm -f "$boot"
    stop "$WINEPREFIX"
    return 1
  fi
  rm -f "$boot"
}

# Runs COMMAND with its output and errors going to files that are copied to
# the caller's as they grow, and returns its exit code once it has ended and
# the copies are complete. Wine's background programs that a command may
# start (the desktop, explorer.exe /desktop, when the session's has ended
# for want of windows; a console host, conhost.exe --headless, for a console
# program) keep the Unix output and error of the program that started them
# for as long as they run, past the command's end: a caller reading those to
# their end (ctest does, before it takes a test as ended) would wait for them.
# They get the files instead.
apart() {
  local out err pid status=0
  out="$(mktemp "${TMPDIR:-/tmp}/orvane-wine-out.XXXXXX")"
  err="$(mktemp "${TMPDIR:-/tmp}/orvane-wine-err.XXXXXX")"
  # (Input stays the caller's: a background job would get /dev/null.)
  "$@" <&0 >"$out" 2>"$err" &
  pid=$!
  # A signal (a test driver's time-out) ends the command; the copies end
  # with it.
  trap 'kill "$pid" 2>/dev/null' INT TERM
  # Each copy ends once the command has ended and it has read its file to
  # the end.
  tail -s 0.2 -n +1 -f --pid="$pid" "$out" &
  local out_copy=$!
  tail -s 0.2 -n +1 -f --pid="$pid" "$err" >&2 &
  local err_copy=$!
  wait "$pid" || status=$?
  # A wait cut short by a trapped signal: wait again for the command's end.
  while kill -0 "$pid" 2>/dev/null; do
    status=0
    wait "$pid" || status=$?
  done
  wait "$out_copy" "$err_copy" || true
  trap - INT TERM
  rm -f "$out" "$err"
  return "$status"
}

stop() {
  export WINEPREFIX="$1"
  if [ -d "$WINEPREFIX" ]; then
    # -k returns once the server is gone; its programs end with it, and -w
    # waits for any server a late program might have started again.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  fi
  rm -rf "$WINEPREFIX"
}

case "${1:-}" in
  start) start "$2" ;;
  stop) stop "$2" ;;
  exec) shift; apart "$@" ;;
  run)
    shift
    prefix="$(mktemp -d "${TMPDIR:-/tmp}/orvane-wine.XXXXXX")"
    trap 'stop "$prefix"' EXIT
    log "Wine prefix $prefix"
    start "$prefix"
    if [ -n "${ORVANE_WINE_DPI:-}" ]; then
      # Read by each program as it starts, as Windows reads its display
      # scale for the user.
      WINEPREFIX="$prefix" apart wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
        /t REG_DWORD /d "$ORVANE_WINE_DPI" /f >/dev/null
    fi
    status=0
    # Told to the commands it runs, for within.
    ORVANE_WINE_SESSION="$prefix" WINEPREFIX="$prefix" "$@" || status=$?
    exit "$status"
    ;;
  tests)
    shift
    screen=()
    while true; do
      case "${1:-}" in
        --screen) screen=(--screen "$2"); shift 2 ;;
        --dpi) export ORVANE_WINE_DPI="$2"; shift 2 ;;
        *) break ;;
      esac
    done
    export WINEARCH=win64 WINEDEBUG="${WINEDEBUG:--all}"
    # UTF-8 for the host side; Wine then gives its programs the ANSI code
    # page 1252, which the probe tests need to differ from UTF-8.
    export LC_ALL=C.UTF-8 LANG=C.UTF-8
    unset LANGUAGE
    # Wine's desktop process starts with the prefix and keeps the display it
    # found then, so the prefix is made on the X server the tests use. That
    # server never resets, and several of them start side by side without
    # racing for a display number (tests/support/x_session.sh).
    exec "$(dirname "$0")/../tests/support/x_session.sh" "${screen[@]}" "$0" run "$@"
    ;;
  within)
    shift
    if [ -n "${ORVANE_WINE_SESSION:-}" ]; then
      export WINEPREFIX="$ORVANE_WINE_SESSION"
      status=0
      apart "$@" || status=$?
      exit "$status"
    fi
    exec "$0" tests "$@"
    ;;
  *)
    echo "usage: wine-session.sh start PREFIX | stop PREFIX | exec COMMAND... | run COMMAND..." \
         "| tests [--screen WxH] [--dpi N] COMMAND... | within COMMAND..." >&2
    exit 2
    ;;
esac
