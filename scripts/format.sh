#!/usr/bin/env bash
# clang-format over every tracked .h and .cpp file, with the style of .clang-format.
# Usage: scripts/format.sh check   (lists unformatted files, exits non-zero if any)
#        scripts/format.sh fix     (formats them in place)
set -euo pipefail
mode=${1:?usage: scripts/format.sh check|fix}
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format.sh: clang-format is missing" >&2; exit 2; }
mapfile -d '' files < <(git ls-files -z -- '*.h' '*.cpp')
[[ ${#files[@]} -gt 0 ]] || exit 0
case $mode in
  fix) printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 20 clang-format -i ;;
  check)
    # clang-format names each file that it would change in an error line "<file>:<line>:...".
    if ! report=$(printf '%s\0' "${files[@]}" |
      xargs -0 -P "$(nproc)" -n 20 clang-format --dry-run -Werror --ferror-limit=1 2>&1 >/dev/null); then
      bad=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u || true)
      [[ -n $bad ]] || { echo "$report" >&2; echo "format: clang-format failed" >&2; exit 1; }
      sed 's/^/not formatted: /' <<<"$bad" >&2
      echo "format: run scripts/format.sh fix (make format)" >&2
      exit 1
    fi
    echo "format: ${#files[@]} files clean" ;;
  *) echo "usage: scripts/format.sh check|fix" >&2; exit 2 ;;
esac
