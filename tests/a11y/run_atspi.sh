#!/bin/sh
# Runs an accessibility test against the real program:
#   run_atspi.sh <orvane executable> <python test script>
#
# The program and the test share a private D-Bus session (dbus-run-session),
# where the AT-SPI bus and registry start on demand. The program runs with
# GTK's ATK bridge on (GTK_A11Y=atk, NO_AT_BRIDGE unset); the test reads its
# accessibility tree with pyatspi from Debian's own interpreter. The exit
# code is the test's, or non-zero when the program never shows up.
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 <orvane executable> <test script>" >&2
    exit 2
fi

program=$1
script=$2
python=/usr/bin/python3
wait_seconds=30

# Needs a display: use xvfb-run when none is given.
if [ -z "${DISPLAY:-}" ]; then
    if command -v xvfb-run >/dev/null 2>&1; then
        exec xvfb-run -a "$0" "$@"
    fi
    echo "no DISPLAY and no xvfb-run" >&2
    exit 2
fi

# Needs a session bus of its own, so that nothing else on the machine's
# session (another program, a real screen reader) is seen or disturbed.
if [ -z "${ORVANE_ATSPI_SESSION:-}" ]; then
    ORVANE_ATSPI_SESSION=1
    export ORVANE_ATSPI_SESSION
    exec dbus-run-session -- "$0" "$@"
fi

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

log=$(mktemp "${TMPDIR:-/tmp}/orvane-atspi.XXXXXX")
GTK_A11Y=atk "$program" >"$log" 2>&1 &
program_pid=$!

finish() {
    code=$1
    if kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null
        # Give it a moment to end, then make sure.
        i=0
        while kill -0 "$program_pid" 2>/dev/null && [ $i -lt 50 ]; do
            sleep 0.1
            i=$((i + 1))
        done
        kill -9 "$program_pid" 2>/dev/null
    fi
    wait "$program_pid" 2>/dev/null
    if [ -n "$launcher_pid" ]; then
        kill "$launcher_pid" 2>/dev/null
        wait "$launcher_pid" 2>/dev/null
    fi
    if [ "$code" -ne 0 ] && [ -s "$log" ]; then
        echo "--- program output ---" >&2
        cat "$log" >&2
    fi
    rm -f "$log"
    exit "$code"
}
trap 'finish 130' INT TERM

# Wait until the program's main window is on the accessibility bus.
ORVANE_PID=$program_pid
export ORVANE_PID
"$python" - "$wait_seconds" <<'EOF'
import os, sys, time
import pyatspi

deadline = time.monotonic() + float(sys.argv[1])
pid = int(os.environ["ORVANE_PID"])

def program_frame():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
            for j in range(app.childCount):
                child = app.getChildAtIndex(j)
                if child is not None and child.getRole() == pyatspi.ROLE_FRAME:
                    return child
        except Exception:
            continue
    return None

while time.monotonic() < deadline:
    try:
        os.kill(pid, 0)
    except OSError:
        print("the program ended before its window appeared", file=sys.stderr)
        sys.exit(3)
    if program_frame() is not None:
        sys.exit(0)
    time.sleep(0.1)
print("the program's window did not appear on the accessibility bus in time", file=sys.stderr)
sys.exit(4)
EOF
status=$?
if [ $status -ne 0 ]; then
    finish $status
fi

"$python" "$script"
finish $?
