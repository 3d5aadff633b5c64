#!/bin/sh
# Runs a command under an X server (Xvfb) and a D-Bus session of its own:
#   x_session.sh [--screen WxH] <command> [argument...]
#
# Test programs that use the display's keyboard focus must never share a
# display, and several run at once. Xvfb picks a free display number itself
# and writes it once it listens (-displayfd), so two of these started
# together never race for one number as `xvfb-run -a` can. -noreset: a server
# resets whenever its last client leaves, and a client connecting meanwhile
# fails to open the display. The session bus keeps the toolkit's
# accessibility bridge from starting one (dbus-launch) that outlives the
# command. The exit code is the command's, or 2 when the server or the bus
# cannot be had.
set -u

screen=1280x1024
if [ "${1:-}" = --screen ]; then
    screen=$2
    shift 2
fi
if [ $# -eq 0 ]; then
    echo "usage: $0 [--screen WxH] <command> [argument...]" >&2
    exit 2
fi
for tool in Xvfb dbus-run-session; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$0: $tool not found" >&2
        exit 2
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-x.XXXXXX") || exit 2
mkfifo "$work/display" || { rm -rf "$work"; exit 2; }

Xvfb -displayfd 3 -screen 0 "${screen}x24" -noreset -nolisten tcp \
    3>"$work/display" >"$work/server.log" 2>&1 &
server_pid=$!
command_pid=

finish() {
    if [ -n "$command_pid" ]; then
        # The whole group: the bus does not pass the signal on to the command.
        kill -TERM "-$command_pid" 2>/dev/null
        wait "$command_pid" 2>/dev/null
    fi
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    rm -rf "$work"
    exit "$1"
}
trap 'finish 130' INT
trap 'finish 143' TERM

# The number arrives once the server is ready; a server that fails closes
# the pipe without one.
display=
read -r display <"$work/display"
case $display in
    '' | *[!0-9]*)
        echo "$0: the X server did not start:" >&2
        cat "$work/server.log" >&2
        finish 2
        ;;
esac

# In the background and a process group of its own, so that a signal to
# this script (a test driver's time-out) ends the command, its bus and the
# server at once. (A script's background job leads no group, so setsid
# needs no fork and the job's id is the group's.)
DISPLAY=:$display setsid dbus-run-session -- "$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=
finish "$status"
