#!/usr/bin/env bash
# The temporary folder that every test of one CTest run shares as TMPDIR. Each run has a
# folder of its own, BASE-<run>, where <run> stands for the CTest process that started the
# test (its pid and start time): two runs in one build folder at once never meet, and a run's
# repeats (--repeat until-fail:N) share its folder.
#   tmpdir.sh setup BASE        before the first test: makes the run's folder, empty and
#                               private; again at each repeat of the setup
#   tmpdir.sh run BASE CMD...   runs CMD with the run's folder as TMPDIR
#   tmpdir.sh check BASE        after the last test: fails, listing them, when files are left
#                               in the run's folder; removes it at its last repeat, or when
#                               it fails
#   tmpdir.sh path BASE PID     prints the folder of the run of process PID
set -euo pipefail
mode=${1:-} base=${2:-}
[[ -n $base ]] || { echo "usage: tmpdir.sh setup|run|check|path BASE [CMD...|PID]" >&2; exit 2; }

# The run: the parent process, known by its pid and its start time, so that a pid used again
# after a run ended names another folder. The name is short and of one length (8 hex digits
# of their hash): tests make socket paths inside it, whose length is limited.
# started PID: the start time of process PID, empty once it has ended.
started() {
  local stat fields
  { stat=$(<"/proc/$1/stat"); } 2>/dev/null || return 0
  read -r -a fields <<<"${stat##*) }"
  echo "${fields[19]}"
}
run=$PPID
[[ $mode != path ]] || run=${3:?usage: tmpdir.sh path BASE PID}
start=$(started "$run")
[[ -n $start ]] || { echo "tmpdir.sh: process $run has ended" >&2; exit 2; }
id=$(printf '%s %s' "$run" "$start" | md5sum)
dir="$base-${id:0:8}"
# Beside the folder: how many repeats of the setup have not yet had their check, then who
# the run is (its pid, start time and PID namespace).
passes="$dir.passes"
namespace=$(readlink /proc/self/ns/pid 2>/dev/null || echo unknown)
owner="$run $start $namespace"

# A failed test may leave a folder without read or write access (a mode change it did not
# undo), which an ordinary user can neither list nor empty as it stands. Links are not
# followed.
opened() { [[ ! -d $1 || -L $1 ]] || chmod -R u+rwx -- "$1" 2>/dev/null || true; }
removed() { opened "$1" && rm -rf -- "$1" "$1.passes"; }
# ended PASSES: whether the run that wrote PASSES is over. Only a run of this PID namespace
# can be known to be: a pid of another one may name a live process here.
ended() {
  local count pid its_start its_namespace
  read -r count pid its_start its_namespace <"$1" 2>/dev/null || return 1
  [[ -n ${its_namespace:-} && $its_namespace == "$namespace" ]] || return 1
  [[ $(started "$pid") != "$its_start" ]]
}
case $mode in
  setup)
    if [[ -d $dir && -f $passes ]]; then
      read -r count _ <"$passes"
      echo "$((count + 1)) $owner" >"$passes"
    else
      # The folders of this build's runs that ended without their check (killed in the
      # middle) go first; those of live runs stay.
      for other in "$base"-????????.passes; do
        [[ -f $other && -O $other && $other != "$passes" ]] && ended "$other" && removed "${other%.passes}"
      done
      removed "$dir"
      mkdir -m 700 -- "$dir"
      echo "1 $owner" >"$passes"
    fi
    ;;
  run)
    shift 2
    [[ $# -gt 0 ]] || { echo "usage: tmpdir.sh run BASE CMD..." >&2; exit 2; }
    export TMPDIR=$dir
    exec "$@"
    ;;
  check)
    if [[ ! -d $dir ]]; then
      rm -f -- "$passes"
      echo "tmpdir: $dir is gone: a test removed the run's own temporary folder" >&2
      exit 1
    fi
    opened "$dir"
    left=$(cd "$dir" && find . -mindepth 1 | sort)
    if [[ -n $left ]]; then
      removed "$dir"
      echo "tmpdir: the tests left these behind in their temporary folder:" >&2
      echo "$left" >&2
      exit 1
    fi
    count=1
    [[ ! -f $passes ]] || read -r count _ <"$passes"
    if [[ $count -gt 1 ]]; then echo "$((count - 1)) $owner" >"$passes"; else removed "$dir"; fi
    echo "tmpdir: nothing left behind"
    ;;
  path)
    echo "$dir"
    ;;
  *)
    echo "usage: tmpdir.sh setup|run|check|path BASE [CMD...|PID]" >&2
    exit 2
    ;;
esac
