#!/usr/bin/env bash
# Runs every BUILD_DIR/fuzzers/*_fuzz for SECONDS each, seeded from fuzz/corpus/<name>/
# when that folder exists (<name> is the program's name without "_fuzz" and without a
# flavour suffix). The fuzzers work on copies in a temporary folder; nothing is written
# into the tree. Exits non-zero when a fuzzer finds a fault, and keeps its input.
# Usage: scripts/fuzz.sh BUILD_DIR SECONDS [JOBS]
set -euo pipefail
build=${1:?usage: scripts/fuzz.sh BUILD_DIR SECONDS [JOBS]}
seconds=${2:?usage: scripts/fuzz.sh BUILD_DIR SECONDS [JOBS]}
jobs=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
fuzzers=("$build"/fuzzers/*_fuzz)
[[ ${#fuzzers[@]} -gt 0 ]] || { echo "fuzz.sh: no fuzzers in $build/fuzzers" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orva-fuzz.XXXXXX")
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# One fuzzer: its own folder with a copy of the seeds; exit status is libFuzzer's.
run_one() {
  local program=$1 name corpus dir
  name=$(basename "$program" _fuzz)
  corpus=$root/fuzz/corpus/${name%-[0-9][0-9]-[0-9][0-9]}
  dir=$work/$name
  mkdir -p "$dir/corpus"
  [[ -d $corpus ]] && cp -r "$corpus"/. "$dir/corpus/"
  local dict=()
  [[ -f $root/fuzz/${name%-[0-9][0-9]-[0-9][0-9]}.dict ]] && dict=("-dict=$root/fuzz/${name%-[0-9][0-9]-[0-9][0-9]}.dict")
  (cd "$dir" && "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/" "${dict[@]}" corpus >"$dir/log" 2>&1)
}

pids=()
names=()
for program in "${fuzzers[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do wait -n || true; done
  run_one "$(cd "$(dirname "$program")" && pwd)/$(basename "$program")" &
  pids+=($!)
  names+=("$(basename "$program" _fuzz)")
done

failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$work/$name/log" | grep -oE '[0-9]+$' || echo "?")
    echo "fuzz: $name: ${runs} runs in ${seconds} s, no finding"
  else
    failed=1
    echo "fuzz: $name: FINDING" >&2
    tail -n 40 "$work/$name/log" >&2
    ls "$work/$name"/crash-* "$work/$name"/leak-* "$work/$name"/timeout-* "$work/$name"/oom-* 2>/dev/null | sed 's/^/fuzz: input kept: /' >&2 || true
  fi
done
if [[ $failed -ne 0 ]]; then
  echo "fuzz: findings above; working folder kept: $work" >&2
  exit 1
fi
rm -rf "$work"
echo "fuzz: ${#fuzzers[@]} fuzzers, no finding"
