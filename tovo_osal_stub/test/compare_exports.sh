#!/bin/bash
# Compares the tovo::osal::posix and tovo::osal::common functions that two libraries export.
set -eu
exports() {
  nm -D --defined-only "$1" | awk '$2 == "T" { print $3 }' | c++filt | grep -E '^tovo::osal::(posix|common)::' | sort
}
real=$(exports "$1")
stub=$(exports "$2")
count=$(printf '%s\n' "$real" | grep -c '^tovo::osal::posix::')
if [ "$count" -ne 49 ]; then echo "expected 49 posix wrappers in $1, found $count" >&2; exit 1; fi
if [ "$real" != "$stub" ]; then
  echo "exports differ (< $1, > $2):" >&2
  diff <(printf '%s\n' "$real") <(printf '%s\n' "$stub") >&2 || true
  exit 1
fi
echo "$count posix wrappers and $(printf '%s\n' "$real" | grep -c '^tovo::osal::common::') common functions match"
