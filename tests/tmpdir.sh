#!/usr/bin/env bash
# The temporary folder that every test of a run shares as TMPDIR.
#   tmpdir.sh setup DIR   makes DIR anew, empty and private, before the first test
#   tmpdir.sh check DIR   after the last test: fails, listing them, when files are left in
#                         DIR; removes DIR either way
set -euo pipefail
mode=$1 dir=$2
# A failed test may leave a folder without read or write access (a mode change it did not
# undo), which an ordinary user can neither list nor empty as it stands. Links are not
# followed.
opened() { [[ ! -d $1 || -L $1 ]] || chmod -R u+rwx -- "$1" 2>/dev/null || true; }
case $mode in
  setup)
    opened "$dir"
    rm -rf -- "$dir"
    mkdir -m 700 -- "$dir"
    ;;
  check)
    [[ -d $dir ]] || { echo "tmpdir: $dir is gone: a test removed the run's own temporary folder" >&2; exit 1; }
    opened "$dir"
    left=$(cd "$dir" && find . -mindepth 1 | sort)
    rm -rf -- "$dir"
    if [[ -n $left ]]; then
      echo "tmpdir: the tests left these behind in their temporary folder:" >&2
      echo "$left" >&2
      exit 1
    fi
    echo "tmpdir: nothing left behind"
    ;;
  *)
    echo "usage: tmpdir.sh setup|check DIR" >&2
    exit 2
    ;;
esac
