#!/usr/bin/env bash
# Installs the Debian packages that a make target needs and the machine lacks.
# Usage: scripts/deps.sh GROUP...   (groups: build test check bench demo)
set -euo pipefail

declare -A group=(
  [build]="cmake ninja-build g++ ccache pkg-config googletest nlohmann-json3-dev"
  [test]="libasio-dev dlt-tools libxml2-utils"
  [check]="clang clang-format clang-tidy libclang-rt-14-dev g++-aarch64-linux-gnu qemu-user python3"
  [bench]="libbenchmark-dev zlib1g-dev libspdlog-dev python3"
  [demo]="dlt-tools"
)

wanted=()
for g in "$@"; do
  [[ -n ${group[$g]+x} ]] || { echo "deps.sh: unknown group '$g'" >&2; exit 2; }
  for p in ${group[$g]}; do wanted+=("$p"); done
done

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if ! command -v apt-get >/dev/null; then
  echo "deps.sh: this system has no apt-get; please install: ${missing[*]}" >&2
  exit 1
fi
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
