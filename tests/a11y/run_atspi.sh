#!/bin/sh
# Runs an accessibility test against the real program:
#   run_atspi.sh [--wm] [--speech] [--test-starts-program] [--screen WxH]
#                <orvane executable> <python test script> [argument...]
#
#   --wm      run a window manager (openbox) on the display first, so that
#             the window is activated and takes keyboard focus as on a desktop
#   --speech  the program speaks into a recorder (speech_recorder.py) whose
#             log the test reads (path in ORVANE_SPEECH_LOG)
#   --test-starts-program
#             the test starts the program itself (path in ORVANE_PROGRAM), so
#             that it can listen before the window appears; it must end it
#   --screen WxH
#             the size of the display it starts (default 1280x1024)
#
# The program and the test share a private D-Bus session (dbus-run-session),
# where the AT-SPI bus and registry start on demand. The program runs with
# GTK's ATK bridge on (GTK_A11Y=atk, NO_AT_BRIDGE unset); the test reads its
# accessibility tree with pyatspi from Debian's own interpreter, through the
# helpers of atspi_tree.py beside this script (a test imports it from its own
# folder; -B keeps the interpreter from writing its cache there). The exit
# code is the test's, or non-zero when the program never shows up.
set -u

with_wm=
with_speech=
test_starts=
screen=1280x1024
options=
while [ $# -gt 0 ]; do
    case $1 in
        --wm) with_wm=1; options="$options $1"; shift ;;
        --speech) with_speech=1; options="$options $1"; shift ;;
        --test-starts-program) test_starts=1; options="$options $1"; shift ;;
        --screen) screen=$2; options="$options $1 $2"; shift 2 ;;
        *) break ;;
    esac
done
if [ $# -lt 2 ]; then
    echo "usage: $0 [--wm] [--speech] [--test-starts-program] [--screen WxH] <orvane executable> <test script> [argument...]" >&2
    exit 2
fi

program=$1
script=$2
python=/usr/bin/python3
wait_seconds=30

# Needs a display: when none is given, an X server of its own and a session
# bus with it (support/x_session.sh; several of these tests run at once, and
# it gives each its own display without a race for the number).
if [ -z "${DISPLAY:-}" ]; then
    ORVANE_ATSPI_SESSION=1
    export ORVANE_ATSPI_SESSION
    # shellcheck disable=SC2086
    exec "$(dirname "$0")/../support/x_session.sh" --screen "$screen" "$0" $options "$@"
fi

# Needs a session bus of its own, so that nothing else on the machine's
# session (another program, a real screen reader) is seen or disturbed.
if [ -z "${ORVANE_ATSPI_SESSION:-}" ]; then
    ORVANE_ATSPI_SESSION=1
    export ORVANE_ATSPI_SESSION
    # shellcheck disable=SC2086
    exec dbus-run-session -- "$0" $options "$@"
fi

# What follows the program and the script is the script's.
shift 2

unset NO_AT_BRIDGE

# The accessibility bus is normally started on demand by D-Bus activation;
# where its service file is missing, start the launcher by hand.
launcher_pid=
if [ ! -f /usr/share/dbus-1/services/org.a11y.Bus.service ]; then
    for launcher in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
        if [ -x "$launcher" ]; then
            "$launcher" --launch-immediately &
            launcher_pid=$!
            break
        fi
    done
fi

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-atspi.XXXXXX")
log=$work/program.log

wm_pid=
recorder_pid=
program_pid=

finish() {
    code=$1
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null
        # Give it a moment to end, then make sure.
        i=0
        while kill -0 "$program_pid" 2>/dev/null && [ $i -lt 50 ]; do
            sleep 0.1
            i=$((i + 1))
        done
        kill -9 "$program_pid" 2>/dev/null
    fi
    [ -n "$program_pid" ] && wait "$program_pid" 2>/dev/null
    for helper in "$recorder_pid" "$wm_pid" "$launcher_pid"; do
        if [ -n "$helper" ]; then
            kill "$helper" 2>/dev/null
            wait "$helper" 2>/dev/null
        fi
    done
    if [ "$code" -ne 0 ] && [ -s "$log" ]; then
        echo "--- program output ---" >&2
        cat "$log" >&2
    fi
    rm -rf "$work"
    exit "$code"
}
trap 'finish 130' INT TERM

# Waits while `$2` runs until the command after the log file succeeds, for
# up to $wait_seconds however loaded the machine is. A helper that ends or
# is not ready in time fails the test with its log: the paths would
# otherwise run without it and fail for a reason nobody sees.
wait_ready() {
    what=$1
    helper_pid=$2
    helper_log=$3
    shift 3
    deadline=$(($(date +%s) + wait_seconds))
    until "$@"; do
        if ! kill -0 "$helper_pid" 2>/dev/null; then
            echo "the $what ended before it was ready:" >&2
            cat "$helper_log" >&2
            finish 1
        fi
        if [ "$(date +%s)" -ge "$deadline" ]; then
            echo "the $what was not ready after $wait_seconds s:" >&2
            cat "$helper_log" >&2
            finish 1
        fi
        sleep 0.1
    done
}

if [ -n "$with_wm" ]; then
    openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm_pid=$!
    # Ready once it has claimed the screen (it names its check window).
    wait_ready "window manager" "$wm_pid" "$work/wm.log" \
        sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
fi

if [ -n "$with_speech" ]; then
    "$python" "$here/speech_recorder.py" "$work/speech.sock" "$work/speech.log" \
        >"$work/recorder.log" 2>&1 &
    recorder_pid=$!
    wait_ready "speech recorder" "$recorder_pid" "$work/recorder.log" test -S "$work/speech.sock"
    SPEECHD_ADDRESS=unix_socket:$work/speech.sock
    ORVANE_SPEECH_LOG=$work/speech.log
    export SPEECHD_ADDRESS ORVANE_SPEECH_LOG
fi

ORVANE_PROGRAM_LOG=$log
export ORVANE_PROGRAM_LOG
if [ -n "$test_starts" ]; then
    ORVANE_PROGRAM=$program
    export ORVANE_PROGRAM
    "$python" -B "$script" "$@"
    status=$?
    # The program is the test's; anything left of the session goes here.
    finish $status
fi
GTK_A11Y=atk "$program" >"$log" 2>&1 &
program_pid=$!

# Wait until the program's main window is on the accessibility bus.
ORVANE_PID=$program_pid
export ORVANE_PID
PYTHONPATH="$here" "$python" -B - "$wait_seconds" <<'EOF'
import os, sys, time
from atspi_tree import program_frame

deadline = time.monotonic() + float(sys.argv[1])
pid = int(os.environ["ORVANE_PID"])

while time.monotonic() < deadline:
    try:
        os.kill(pid, 0)
    except OSError:
        print("the program ended before its window appeared", file=sys.stderr)
        sys.exit(3)
    if program_frame(pid) is not None:
        sys.exit(0)
    time.sleep(0.1)
print("the program's window did not appear on the accessibility bus in time", file=sys.stderr)
sys.exit(4)
EOF
status=$?
if [ $status -ne 0 ]; then
    finish $status
fi

"$python" -B "$script" "$@"
finish $?
