#!/usr/bin/env bash
# Runs every BUILD_DIR/benchmarks/*_bench, pairs each <case>/ours with <case>/yardstick
# (median CPU time over interleaved repetitions, wall-clock time for a case that asks for
# real time) and prints, for every line of benchmarks/targets.txt, the measured ratio
# beside its target. A missed target, or one whose pair did not run, prints MISSED and
# makes the script exit non-zero.
# Usage: scripts/bench.sh BUILD_DIR [REPETITIONS]
set -euo pipefail
build=${1:?usage: scripts/bench.sh BUILD_DIR [REPETITIONS]}
repetitions=${2:-${BENCH_REPETITIONS:-15}}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
programs=("$build"/benchmarks/*_bench)
[[ ${#programs[@]} -gt 0 ]] || { echo "bench.sh: no benchmarks in $build/benchmarks" >&2; exit 2; }

out=$(mktemp -d "${TMPDIR:-/tmp}/orva-bench.XXXXXX")
trap 'rm -rf "$out"' EXIT
for program in "${programs[@]}"; do
  name=$(basename "$program")
  echo "bench: running $name ($repetitions repetitions)"
  "$program" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.05 --benchmark_report_aggregates_only=true \
    --benchmark_out_format=json --benchmark_out="$out/$name.json" >/dev/null 2>"$out/$name.log" ||
    { cat "$out/$name.log" >&2; echo "bench.sh: $name failed" >&2; exit 1; }
done

model=$(grep -m1 -E '^(model name|Model)' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//' || true)
[[ -n $model ]] || model=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n1)
echo "machine: $(nproc) cores, ${model:-unknown CPU}, $(uname -m)"

python3 - "$root/benchmarks/targets.txt" "$out" <<'PY'
import json, pathlib, re, sys

targets_file, out_dir = sys.argv[1], pathlib.Path(sys.argv[2])
median = {}  # case name -> median time in ns
for path in sorted(out_dir.glob("*.json")):
    for b in json.loads(path.read_text())["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
            # Google Benchmark appends the run's options ("/iterations:20", "/real_time",
            # "/threads:4") to the name; the pair is matched on the name the program gave.
            options = r"(/(real_time|process_time|manual_time|threads:\d+|iterations:\d+))+$"
            name = re.sub(options, "", b["run_name"])
            # A case that asks for real time (threads that may wait) is judged on it, and a
            # case that reports its own figure (manual time) on that figure.
            timed = ("/real_time" in b["run_name"]) or ("/manual_time" in b["run_name"])
            clock = "real_time" if timed else "cpu_time"
            median[name] = b[clock] * scale

rows, failed, seen = [], False, set()
for line in pathlib.Path(targets_file).read_text().splitlines():
    if not line.strip() or line.lstrip().startswith("#"):
        continue
    case, kind, target, *what = line.split()
    target = float(target)
    seen.add(case)
    ours, yard = median.get(case + "/ours"), median.get(case + "/yardstick")
    if ours is None or yard is None:
        rows.append((case, kind, f"{target:g}", "-", "MISSED (pair did not run)", " ".join(what)))
        failed = True
        continue
    # max: time ratio ours/yardstick, at most the target; min: throughput ratio, at least.
    ratio = ours / yard if kind == "max" else yard / ours
    ok = ratio <= target if kind == "max" else ratio >= target
    failed |= not ok
    verdict = "ok" if ok else "MISSED"
    rows.append((case, kind, f"{target:g}", f"{ratio:.3f}", verdict, " ".join(what)))

for run in sorted(median):
    case = run.rsplit("/", 1)[0]
    if run.endswith("/ours") and case not in seen and case + "/yardstick" in median:
        ratio = median[case + "/yardstick"] / median[run]
        rows.append((case, "-", "-", f"{ratio:.3f}", "no target (throughput ratio)", ""))

header = ("case", "kind", "target", "measured", "result", "compares")
widths = [max(len(r[i]) for r in rows + [header]) for i in range(5)]
for r in [header] + rows:
    print("  ".join(c.ljust(w) for c, w in zip(r[:5], widths)) + "  " + r[5])
sys.exit(1 if failed else 0)
PY
