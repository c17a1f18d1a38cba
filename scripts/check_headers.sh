#!/usr/bin/env bash
# Every public header under an inc/ folder compiles alone, as C++17 and C++20, with GCC
# and Clang, in each flavour of the libraries it belongs to, warning-free under our
# warnings; the core library's headers compile without exceptions too, as many of their
# users build. The libraries, their definitions and include folders come from the
# orva_headers.txt that CMake writes into BUILD_DIR.
# Usage: scripts/check_headers.sh BUILD_DIR [JOBS]
set -euo pipefail
build=${1:?usage: scripts/check_headers.sh BUILD_DIR [JOBS]}
jobs=${2:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
manifest=$build/orva_headers.txt
[[ -f $manifest ]] || { echo "check_headers.sh: no $manifest: configure $build first" >&2; exit 2; }
compilers=(g++ clang++)
standards=(c++17 c++20)
for c in "${compilers[@]}"; do command -v "$c" >/dev/null || { echo "check_headers.sh: $c is missing" >&2; exit 2; }; done

work=$(mktemp -d "${TMPDIR:-/tmp}/orva-headers.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One job per header, compiler, standard and set of flags: "<flags>|<compiler>|<std>|<header>",
# the flags quoted as shell words (folders may hold blanks and glob characters).
# Folders of the tree are searched with -I (so their warnings count), others with -isystem.
declare -A seen=()
while IFS='|' read -r library inc defs dirs; do
  words=()
  mapfile -t list < <(tr ';' '\n' <<<"$defs" | sort -u | grep -v '^$' || true)
  for d in "${list[@]}"; do words+=("-D$d"); done
  mapfile -t list < <(tr ';' '\n' <<<"$dirs" | awk 'NF && !seen[$0]++')
  for d in "${list[@]}"; do
    if [[ $d == "$root"/* ]]; then words+=("-I$d"); else words+=(-isystem "$d"); fi
  done
  flags=$(printf ' %q' "${words[@]}")
  key="$inc|$flags"
  [[ -z ${seen[$key]+x} ]] || continue
  seen[$key]=1
  variants=("$flags")
  if [[ $library == tovo_core-* || $library == orva-core-* ]]; then variants+=("$flags -fno-exceptions"); fi
  while IFS= read -r -d '' header; do
    for v in "${variants[@]}"; do
      for c in "${compilers[@]}"; do
        for s in "${standards[@]}"; do echo "$v|$c|$s|$header"; done
      done
    done
  done < <(find "$inc" -name '*.h' -print0 | sort -z)
done <"$manifest" >"$work/jobs"

total=$(wc -l <"$work/jobs")
[[ $total -gt 0 ]] || { echo "check_headers.sh: no headers found" >&2; exit 2; }
export work
warnings="-Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough"
warnings+=" -Wformat=2 -Wundef -Wmissing-declarations -Werror"
export warnings
# shellcheck disable=SC2016  # expanded by the worker shell
tr '\n' '\0' <"$work/jobs" | xargs -0 -P "$jobs" -n 1 bash -c '
  IFS="|" read -r flags compiler std header <<<"$1"
  eval "words=($flags)"
  # shellcheck disable=SC2086  # the warnings are words
  if ! out=$(printf "#include \"%s\"\n" "$header" |
             "$compiler" -std="$std" -fsyntax-only $warnings "${words[@]}" -x c++ - 2>&1); then
    log=$(mktemp "$work/fail.XXXXXX")
    { echo "== $header: $compiler -std=$std$flags"; head -n 20 <<<"$out"; } >"$log"
  fi' _

shopt -s nullglob
failures=("$work"/fail.*)
if [[ ${#failures[@]} -gt 0 ]]; then
  cat "${failures[@]}" >&2
  echo "headers: ${#failures[@]} of $total compilations failed" >&2
  exit 1
fi
echo "headers: $total compilations clean (each header alone; g++ and clang++; C++17 and C++20; per flavour; core without exceptions)"
