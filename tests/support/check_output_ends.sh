#!/bin/sh
# Runs COMMAND with its output and errors read to their end, as a test driver
# reads a test's, and fails when they are still open a minute later (a
# process that COMMAND left behind holds them), or when what was read does
# not match the extended regular expression PATTERN. Prints what was read.
#   check_output_ends.sh PATTERN COMMAND...
set -u
pattern=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-output.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
timeout 60 sh -c '"$@" 2>&1 | cat' check "$@" >"$work/output"
status=$?
cat "$work/output"
if [ "$status" -eq 124 ]; then
  echo "check_output_ends: the output was still open a minute after the command" >&2
  exit 1
fi
if ! grep -Eq "$pattern" "$work/output"; then
  echo "check_output_ends: the output does not match $pattern" >&2
  exit 1
fi
exit "$status"
