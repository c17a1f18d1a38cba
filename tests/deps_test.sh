#!/usr/bin/env bash
# scripts/deps.sh against a scripted dpkg-query, apt-get, sudo and id: what it installs, how
# it tells an ordinary user without sudo what to run, and how it waits for apt's lock.
# Then, that every make target installs what its preset's tests need before it configures.
# Usage: deps_test.sh DEPS_SCRIPT MAKEFILE_DIR
set -uo pipefail
deps=$1
tree=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/deps_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# A folder of the few real tools that the script uses, and the scripted ones beside them.
tools=$work/tools
mkdir -p "$tools"
for t in grep mktemp rm cat sleep; do ln -s "$(command -v "$t")" "$tools/$t"; done
cat >"$tools/dpkg-query" <<'SH'
#!/bin/bash
# -W -f=FORMAT PACKAGE. Installed: the packages named in FAKE_INSTALLED, held where written
# <name>:hold; held and not installed: those in FAKE_HELD.
format=${2#-f=} package=$3 want=install status=""
for p in $FAKE_INSTALLED; do
  [[ ${p%:hold} == "$package" ]] && status=installed && [[ $p == *:hold ]] && want=hold
done
for p in $FAKE_HELD; do [[ $p == "$package" ]] && status=not-installed want=hold; done
[[ -n $status ]] || { echo "dpkg-query: no packages found matching $package" >&2; exit 1; }
format=${format//'${Status}'/"$want ok $status"}
format=${format//'${db:Status-Want}'/$want}
printf '%s' "${format//'${db:Status-Status}'/$status}"
SH
# The language of the messages, as gettext chooses it: LC_ALL, LC_MESSAGES, then LANG.
cat >"$tools/german" <<'SH'
#!/bin/bash
language=${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}
[[ $language == de* ]]
SH
cat >"$tools/apt-get" <<'SH'
#!/bin/bash
# Logs each call; refuses with apt's lock message while FAKE_LOCK_FILE holds a positive count.
echo "apt-get $*" >>"$FAKE_LOG"
if [[ -f $FAKE_LOCK_FILE ]] && (( $(<"$FAKE_LOCK_FILE") > 0 )); then
  echo $(( $(<"$FAKE_LOCK_FILE") - 1 )) >"$FAKE_LOCK_FILE"
  if german; then
    echo "E: Sperre /var/lib/dpkg/lock-frontend konnte nicht bezogen werden. Sie wird von Prozess 4242 (apt-get) gehalten." >&2
  else
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  fi
  exit 100
fi
exit 0
SH
cat >"$tools/id" <<'SH'
#!/bin/bash
echo "$FAKE_UID"
SH
cat >"$tools/sudo" <<'SH'
#!/bin/bash
# With FAKE_NO_SETENV, a sudo that may run apt-get and set no variable.
echo "sudo $*" >>"$FAKE_LOG"
if [[ -n ${FAKE_NO_SETENV:-} && $1 == *=* ]]; then
  if german; then
    echo "sudo: Entschuldigung, Sie dürfen die folgenden Umgebungsvariablen nicht setzen: ${1%%=*}" >&2
  else
    echo "sudo: sorry, you are not allowed to set the following environment variables: ${1%%=*}" >&2
  fi
  exit 1
fi
while [[ $1 == *=* ]]; do export "$1"; shift; done
exec "$@"
SH
chmod +x "$tools"/*
bash_path=$(command -v bash)

# run NAME UID INSTALLED LOCKS [no-sudo|no-apt] -- GROUPS: runs deps.sh, keeping its output.
run() {
  local uid=$1 installed=$2 locks=$3 variant=$4
  shift 4
  local path=$work/path
  rm -rf "$path" && mkdir -p "$path"
  for t in "$tools"/*; do ln -s "$t" "$path/"; done
  [[ $variant == no-sudo || $variant == no-apt ]] && rm -f "$path/sudo"
  [[ $variant == no-apt ]] && rm -f "$path/apt-get"
  : >"$work/log"
  echo "$locks" >"$work/locks"
  LC_ALL=${LC_OF_RUN:-} LANG=${LANG_OF_RUN:-C} PATH=$path FAKE_UID=$uid FAKE_INSTALLED=$installed FAKE_HELD=${HELD:-} FAKE_NO_SETENV=${NO_SETENV:-} FAKE_LOG=$work/log FAKE_LOCK_FILE=$work/locks \
    ORVA_APT_LOCK_WAIT=${LOCK_WAIT:-30} "$bash_path" "$deps" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

check() {  # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
    echo "  status $status; stdout: $(<"$work/out")"
    echo "  stderr: $(<"$work/err")"
    echo "  calls: $(<"$work/log")"
  fi
}
has() { grep -qF -- "$2" "$work/$1"; }
lacks() { ! grep -qF -- "$2" "$work/$1"; }

run 0 "cmake ninja-build g++ ccache pkg-config googletest nlohmann-json3-dev" 0 - build
check "nothing missing: nothing is installed" test "$status" -eq 0 -a ! -s "$work/log"

run 0 "cmake ninja-build g++ ccache pkg-config googletest" 0 - build
check "root: only the missing package is installed" \
  eval 'test "$status" -eq 0 && grep -qE "apt-get -o DPkg::Lock::Timeout=(29|30) update -qq" "$work/log" &&
        has log "install -y -qq --no-install-recommends nlohmann-json3-dev" && lacks log "sudo"'

run 1000 "" 0 - test
check "a user with sudo installs through it" \
  eval 'test "$status" -eq 0 && has log "sudo DEBIAN_FRONTEND=noninteractive apt-get" &&
        has log "libasio-dev dlt-tools libxml2-utils"'

# Held packages are installed all the same ("hold ok installed").
run 0 "cmake ninja-build:hold g++ ccache pkg-config googletest:hold nlohmann-json3-dev" 0 - build
check "root: held packages count as installed" test "$status" -eq 0 -a ! -s "$work/log"
run 1000 "libasio-dev:hold dlt-tools libxml2-utils:hold" 0 no-sudo test
check "a user without sudo: held packages count as installed" eval 'test "$status" -eq 0 && test ! -s "$work/err"'

HELD="dlt-tools" run 0 "libasio-dev" 0 - test
check "a missing package that its owner holds is named and left alone" \
  eval 'test "$status" -eq 1 && has err "missing and held, so they are not installed: dlt-tools" && test ! -s "$work/log"'

NO_SETENV=1 run 1000 "" 0 - demo
check "a sudo that may set no variable runs apt-get plainly" \
  eval 'test "$status" -eq 0 && has log "sudo apt-get -o DPkg::Lock::Timeout=" &&
        grep -q "^apt-get .*install -y -qq --no-install-recommends dlt-tools" "$work/log" &&
        ! has err "not allowed"'

# A user whose language is German: sudo and apt speak it, but deps.sh reads their words.
LANG_OF_RUN=de_DE.UTF-8 NO_SETENV=1 run 1000 "" 0 - demo
check "a German sudo that may set no variable runs apt-get plainly" \
  eval 'test "$status" -eq 0 && has log "sudo apt-get -o DPkg::Lock::Timeout=" && has log "install -y -qq"'
LANG_OF_RUN=de_DE.UTF-8 run 0 "" 2 - demo
check "a German apt's held lock is waited for" \
  eval 'test "$status" -eq 0 && has err "another apt run holds the lock" && has log "install -y -qq"'

run 1000 "libasio-dev" 0 no-sudo test
check "a user without sudo is told what to run as root, and nothing is tried" \
  eval 'test "$status" -ne 0 && test ! -s "$work/log" &&
        has err "these packages are missing: dlt-tools libxml2-utils" &&
        has err "apt-get update && apt-get install -y --no-install-recommends dlt-tools libxml2-utils"'

run 0 "" 0 no-apt demo
check "without apt-get the missing packages are named" \
  eval 'test "$status" -eq 1 && has err "please install: dlt-tools"'

run 0 "" 2 - demo
check "a held lock is waited for, then the install goes on" \
  eval 'test "$status" -eq 0 && has err "another apt run holds the lock" &&
        test "$(grep -c "install -y" "$work/log")" -eq 1 && test "$(grep -c update "$work/log")" -eq 3'

# The update waits two seconds for the lock; the install gets only what is left of the one
# deadline.
run 0 "" 2 - demo
timeouts=$(grep -oE 'Timeout=[0-9]+ (update|install)' "$work/log" | sed -E 's/Timeout=([0-9]+).*/\1/')
check "update and install share one deadline" \
  eval '[[ $(head -1 <<<"$timeouts") -ge 29 && $(tail -1 <<<"$timeouts") -le 28 ]]'

for bad in abc 1.5 -3 "2 0"; do
  LOCK_WAIT=$bad run 0 "" 0 - demo
  check "a wait of '$bad' is refused with a clear message" \
    eval 'test "$status" -eq 2 && has err "ORVA_APT_LOCK_WAIT must be a whole number of seconds" && test ! -s "$work/log"'
done

LOCK_WAIT=0 run 0 "" 5 - demo
check "a lock held past the wait fails with apt's own words" \
  eval 'test "$status" -ne 0 && has err "Could not get lock" && lacks log "install -y"'

run 0 "" 0 - nonsense
check "an unknown group is refused" eval 'test "$status" -eq 2 && has err "unknown group"'

# Every target installs its groups before it configures; a preset that builds tests chooses
# them when it is configured, so for those the test group must be in.
status=0
: >"$work/out" >"$work/err" >"$work/log"
for target in build:test test:test demo:test headers:test tidy:test check-aarch64:test check-asan:test \
  check-tsan:test check-fuzz:check bench:bench install:build; do
  name=${target%%:*} group=${target##*:}
  make -n -C "$tree" --no-print-directory "$name" 2>/dev/null | grep -E 'deps\.sh|cmake --preset' >"$work/out"
  first_deps=$(grep -n 'deps\.sh' "$work/out" | head -1)
  first_configure=$(grep -n 'cmake --preset' "$work/out" | head -1)
  check "make $name installs the $group group before it configures" \
    eval '[[ ${first_deps%%:*} -lt ${first_configure%%:*} && $first_deps == *" $group"* ]]'
done

echo "deps: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
