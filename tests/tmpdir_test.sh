#!/usr/bin/env bash
# tmpdir.sh against what a failed test may leave behind: files, and folders that their owner
# may not read or write. Permissions bind an ordinary user only: run as root, it exits 77
# (skipped).
# Usage: tmpdir_test.sh TMPDIR_SCRIPT
set -uo pipefail
script=$1
[[ $(id -u) -ne 0 ]] || { echo "tmpdir test: permissions do not bind root"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tmpdir_test.XXXXXX")
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# leave MODE: a run's folder that holds ./kept/file, the folder kept with MODE.
dir="$work/run folder"
leave() {
  "$script" setup "$dir" || fail "setup over what the last run left (kept/ of mode $1)"
  mkdir "$dir/kept" && touch "$dir/kept/file" && chmod "$1" "$dir/kept"
}
for mode in 700 500 000; do
  leave $mode
  leave $mode  # the next run starts over it
  out=$("$script" check "$dir" 2>&1) && fail "check passed with kept/ of mode $mode left: $out"
  grep -qx "./kept/file" <<<"$out" || fail "check did not name ./kept/file (mode $mode): $out"
  [[ ! -e $dir ]] || fail "check left the folder in place (kept/ of mode $mode)"
done
if ! "$script" setup "$dir" || ! "$script" check "$dir" >/dev/null; then fail "check failed on an empty folder"; fi

[[ $failed -eq 0 ]] && echo "tmpdir test: passed"
exit $failed
