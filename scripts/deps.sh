#!/usr/bin/env bash
# Installs the Debian packages that a make target needs and the machine lacks.
# Usage: scripts/deps.sh GROUP...   (groups: build test check bench demo)
set -euo pipefail

declare -A group=(
  [build]="cmake ninja-build g++ ccache pkg-config googletest nlohmann-json3-dev"
  [test]="libasio-dev dlt-tools libxml2-utils"
  [check]="clang clang-format clang-tidy libclang-rt-14-dev g++-aarch64-linux-gnu qemu-user python3 libxml2-dev"
  [bench]="libbenchmark-dev zlib1g-dev libspdlog-dev python3"
  [demo]="dlt-tools"
)

wanted=()
for g in "$@"; do
  [[ -n ${group[$g]+x} ]] || { echo "deps.sh: unknown group '$g'" >&2; exit 2; }
  for p in ${group[$g]}; do wanted+=("$p"); done
done

# Only whether a package is installed counts: a held one ("hold ok installed") is there.
missing=()
for p in "${wanted[@]}"; do
  [[ $(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null) == installed ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# A package held while it is not installed stays as its owner wants it: apt would refuse it
# ("Held packages were changed"), and we change no hold.
held=()
for p in "${missing[@]}"; do
  [[ $(dpkg-query -W -f='${db:Status-Want}' "$p" 2>/dev/null) != hold ]] || held+=("$p")
done
if [[ ${#held[@]} -gt 0 ]]; then
  echo "deps.sh: these packages are missing and held, so they are not installed: ${held[*]}" >&2
  echo "deps.sh: release them (apt-mark unhold ${held[*]}) or install them yourself" >&2
  exit 1
fi

if ! command -v apt-get >/dev/null; then
  echo "deps.sh: this system has no apt-get; please install: ${missing[*]}" >&2
  exit 1
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "deps.sh: these packages are missing: ${missing[*]}" >&2
    echo "deps.sh: there is no sudo here; as root, run:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  # A sudo that may run apt-get but set no variable (no SETENV) refuses this form: apt then
  # runs through plain sudo, its input closed, so that no question waits for an answer.
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
fi
export DEBIAN_FRONTEND=noninteractive

# Another apt run (an unattended upgrade, a second make) may hold the lock: wait for it as
# apt can, up to ORVA_APT_LOCK_WAIT seconds in all for both apt calls, then give up with
# apt's own words.
lock_wait=${ORVA_APT_LOCK_WAIT:-300}
if [[ ! $lock_wait =~ ^[0-9]+$ ]]; then
  echo "deps.sh: ORVA_APT_LOCK_WAIT must be a whole number of seconds, not '$lock_wait'" >&2
  exit 2
fi
deadline=$((SECONDS + 10#$lock_wait))
# The messages read here are sudo's and apt's own, untranslated: LC_ALL=C, whatever the
# user's language.
apt() {
  local said="" errors left
  errors=$(mktemp)
  while left=$((deadline > SECONDS ? deadline - SECONDS : 0)) &&
    ! LC_ALL=C "${as_root[@]}" apt-get -o DPkg::Lock::Timeout="$left" "$@" 2>"$errors" </dev/null; do
    if [[ ${#as_root[@]} -gt 1 ]] && grep -q 'not allowed to set the following environment variables' "$errors"; then
      as_root=(sudo)
      continue
    fi
    if ! grep -qE 'Could not get lock|Unable to acquire the .*lock' "$errors" || ((SECONDS >= deadline)); then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    [[ -n $said ]] || echo "deps.sh: another apt run holds the lock; waiting up to $left s" >&2
    said=1
    sleep 1
  done
  rm -f "$errors"
}

echo "Installing: ${missing[*]}"
apt update -qq
apt install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
