#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over our own sources in BUILD_DIR's
# compile_commands.json: not googletest, nothing under build/; with FOLDERS, only the
# sources under those folders of the tree. Exits non-zero on a finding.
# Usage: scripts/tidy.sh BUILD_DIR [JOBS [FOLDER...]]
set -euo pipefail
build=${1:?usage: scripts/tidy.sh BUILD_DIR [JOBS]}
jobs=${2:-$(nproc)}
folders=("${@:3}")
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
[[ -f $build/compile_commands.json ]] || { echo "tidy.sh: no compile_commands.json in $build" >&2; exit 2; }
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14) ||
  { echo "tidy.sh: run-clang-tidy is missing (package clang-tidy)" >&2; exit 2; }

# Sources: files of the tree outside build folders. Headers: those under an inc/, src/ or
# test/ folder of the tree, so that third-party headers stay out.
esc() { printf '%s' "$1" | sed 's/[][\.^$*+?(){}|]/\\&/g'; }
files="^$(esc "$root")/(?!build/)"
if [[ ${#folders[@]} -gt 0 ]]; then
  alternatives=$(for f in "${folders[@]}"; do esc "${f%/}"; echo; done | paste -sd'|')
  files="^$(esc "$root")/($alternatives)/"
fi
headers="^$(esc "$root")/.*/(inc|src|test)/"

count=$(python3 -c 'import json, re, sys
entries = json.load(open(sys.argv[1]))
print(len({e["file"] for e in entries if re.search(sys.argv[2], e["file"])}))' "$build/compile_commands.json" "$files")
[[ $count -gt 0 ]] || { echo "tidy.sh: no source of ours in $build/compile_commands.json" >&2; exit 2; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# clang does not know every GCC warning option that a build may pass.
if "$runner" -quiet -p "$build" -j "$jobs" -header-filter="$headers" -extra-arg=-Wno-unknown-warning-option \
  "$files" >"$log" 2>&1; then
  echo "tidy: clean ($count sources)"
else
  # Show the findings, not the per-file command lines and warning counts.
  sed 's/\x1b\[[0-9;]*m//g' "$log" |
    grep -v -E '^(clang-tidy|[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed [0-9]+ warnings|Use -header-filter)' || true
  echo "tidy: findings above" >&2
  exit 1
fi
