#!/bin/sh
# Checks a program built with its debug information apart:
#   check_debug_link.sh TOOL-PREFIX PROGRAM
# PROGRAM holds no debug sections and a link to PROGRAM.debug beside it,
# which holds them, and whose checksum is the one the link records (a
# debugger refuses a debug file whose checksum differs).
set -u
prefix=$1
program=$2
debug=$program.debug
name=$(basename "$debug")
faults=0
fault() { echo "check_debug_link: $*" >&2; faults=1; }

sections() { "${prefix}objdump" -h "$1" | awk '$1 ~ /^[0-9]+$/ { print $2 }'; }

[ -f "$program" ] || { echo "check_debug_link: no $program" >&2; exit 1; }
[ -f "$debug" ] || { echo "check_debug_link: no $debug beside the program" >&2; exit 1; }

program_sections=$(sections "$program")
if printf '%s\n' "$program_sections" | grep -q '^\.debug_'; then
  fault "$program still holds debug sections:" $(printf '%s\n' "$program_sections" | grep '^\.debug_')
fi
printf '%s\n' "$program_sections" | grep -qx '\.gnu_debuglink' || fault "$program has no debug link"
sections "$debug" | grep -qx '\.debug_info' || fault "$debug holds no debug information"

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-debuglink.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
if "${prefix}objcopy" --dump-section .gnu_debuglink="$work/link" "$program" "$work/copy" 2>/dev/null; then
  # The link: the file's name, NUL, padding to 4 bytes, then the CRC-32 of
  # the file (little-endian, as the program's other numbers).
  linked=$(head -c "$(($(wc -c <"$work/link") - 4))" "$work/link" | tr -d '\000')
  [ "$linked" = "$name" ] || fault "the link names \"$linked\", not \"$name\""
  recorded=$(tail -c 4 "$work/link" | od -An -tx4 | tr -d ' \n')
  # gzip's trailer holds the same CRC-32, little-endian too.
  actual=$(gzip -c <"$debug" | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' \n')
  [ "$recorded" = "$actual" ] || fault "the link's checksum $recorded is not $debug's $actual"
else
  fault "cannot read the debug link of $program"
fi
exit "$faults"
