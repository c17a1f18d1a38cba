#!/usr/bin/env bash
# The Makefile and the configuration against what a user may have: an install prefix with
# blanks, handed on whole; a machine without a package that the tests need, where the
# configuration stops and names it; and a prefix that the installed files cannot name, or a
# build folder that the linker options cannot.
# Usage: make_test.sh SOURCE_DIR
set -uo pipefail
tree=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/make_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# A cmake that records its arguments, one to a line, and does nothing else.
mkdir "$work/bin"
cat >"$work/bin/cmake" <<'SH'
#!/bin/bash
printf '%s\n' "$@" -- >>"$FAKE_LOG"
SH
chmod +x "$work/bin/cmake"
prefix="$work/a folder with blanks/orva"
if ! PATH=$work/bin:$PATH FAKE_LOG=$work/cmake.log make -s -C "$tree" install DEPS=true "PREFIX=$prefix" \
  >"$work/make.out" 2>&1; then
  fail "make install with a blank in PREFIX: $(<"$work/make.out")"
fi
if ! grep -qxF -- "$prefix" "$work/cmake.log" || ! grep -x -A1 -- --prefix "$work/cmake.log" | grep -qxF -- "$prefix"; then
  fail "cmake --install was not given the prefix whole; its arguments: $(tr '\n' ' ' <"$work/cmake.log")"
fi

# Every program of the machine but dlt-convert.
mkdir "$work/path"
for program in /usr/bin/* /usr/local/bin/*; do
  [[ -e $program && $(basename "$program") != dlt-convert ]] && ln -sf "$program" "$work/path/"
done
if PATH=$work/path cmake -S "$tree" -B "$work/build" -G Ninja >"$work/configure.log" 2>&1; then
  fail "the configuration went on without dlt-convert"
elif ! grep -q "dlt-convert is missing, which the tests need: run scripts/deps.sh test" "$work/configure.log" ||
  ! grep -q "(Debian package dlt-tools)" "$work/configure.log"; then
  fail "the configuration stopped without naming dlt-convert: $(<"$work/configure.log")"
fi

# A prefix with a comma or a bracket is refused before anything is built.
for name in "q-com,ma" "q-br[x]"; do
  if cmake -S "$tree" -B "$work/refused" -G Ninja -DORVA_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$work/$name" \
    >"$work/refused.log" 2>&1; then
    fail "the configuration took the prefix '$name'"
  elif ! tr -s ' \n' ' ' <"$work/refused.log" | grep -q "a comma or a bracket in the path"; then
    fail "the configuration refused the prefix '$name' without saying why: $(<"$work/refused.log")"
  fi
  rm -rf "$work/refused"
done

# So is a build folder with a comma, which would split the linker options that name its files.
if cmake -S "$tree" -B "$work/build,folder" -G Ninja -DORVA_TESTS=OFF >"$work/refused.log" 2>&1; then
  fail "the configuration took the build folder 'build,folder'"
elif ! tr -s ' \n' ' ' <"$work/refused.log" | grep -q "a comma in the path would split the linker options"; then
  fail "the configuration refused the build folder 'build,folder' without saying why: $(<"$work/refused.log")"
fi

[[ $failed -eq 0 ]] && echo "make test: passed"
exit $failed
