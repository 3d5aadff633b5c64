#!/usr/bin/env bash
# Installs what is missing (with the test tools), builds and runs every test.
# The GUI tests start X servers of their own; without a display the others
# run under a private Xvfb too. Then the Windows build:
# cross-built with MinGW-w64 and tested under Wine (scripts/build-windows.sh;
# ORVANE_WINDOWS=0 leaves it out).
#
# --sanitize[=address,undefined|thread] [test...]: instead, builds the named
# test programs (default: the text, build, runner and platform tests) with
# those sanitizers (default: address,undefined) into a build folder of their
# own (build-asan/ or build-tsan/, or $ORVANE_SANITIZE_BUILD_DIR) and runs
# them; any finding fails the run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh" --tests

run_ctest() {  # build folder, then ctest's own arguments
  local dir="$1"
  shift
  if [ -z "${DISPLAY:-}" ]; then
    # -noreset: the server would reset each time its last client leaves, and
    # a test program connecting meanwhile could not open the display.
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$(nproc)" "$@")
  else
    (cd "$dir" && ctest --output-on-failure -j "$(nproc)" "$@")
  fi
}

case "${1:-}" in
  --sanitize | --sanitize=*)
    sanitizers=address,undefined
    [ "$1" = --sanitize ] || sanitizers="${1#--sanitize=}"
    shift
    case "$sanitizers" in
      thread) folder="build-tsan" ;;
      address,undefined | undefined,address) folder="build-asan" ;;
      *) echo "test.sh: --sanitize takes address,undefined or thread, not '$sanitizers'" >&2; exit 2 ;;
    esac
    tests=("$@")
    [ ${#tests[@]} -gt 0 ] || tests=(test_text test_model test_runner test_platform)
    build="${ORVANE_SANITIZE_BUILD_DIR:-$here/$folder}"
    # Only these programs: the full program and the GUI tests would double the
    # build. Unoptimised: it compiles fastest, and the reports show every frame.
    ORVANE_BUILD_DIR="$build" ORVANE_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Debug ${ORVANE_CMAKE_ARGS:-} -DORVANE_SANITIZE=$sanitizers" \
      "$here/scripts/build.sh" "${tests[@]}"
    # The findings are fatal (the build adds -fno-sanitize-recover); these
    # make the reports readable and stop a thread report at the first race.
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}"
    export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tests/sanitizer/tsan.supp}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0}"
    if [ "$sanitizers" = thread ]; then
      # The suppressions must leave the program's own races reported, also
      # those on the toolkit's threads and in its main loop's callbacks.
      canary="$build/race_canary"
      # shellcheck disable=SC2046  # pkg-config's flags are separate words
      "${CXX:-c++}" -std=c++20 -g -fsanitize=thread -fno-omit-frame-pointer \
        "$here/tests/sanitizer/race_canary.cpp" -o "$canary" $(pkg-config --cflags --libs glib-2.0)
      if "$canary" >"$canary.log" 2>&1 || ! grep -q "WARNING: ThreadSanitizer: data race" "$canary.log"; then
        echo "test.sh: the thread suppressions hide a race of the program's own code" >&2
        exit 1
      fi
    fi
    # A program run in shards is the entries name.1, name.2...
    regex="^($(IFS='|'; echo "${tests[*]}"))(\\.[0-9]+)?\$"
    run_ctest "$build" -R "$regex"
    exit
    ;;
esac

"$here/scripts/build.sh"
build="${ORVANE_BUILD_DIR:-$here/build}"
status=0
run_ctest "$build" || status=$?
if [ "${ORVANE_WINDOWS:-1}" != 0 ]; then
  "$here/scripts/build-windows.sh" || status=$?
fi
exit "$status"
