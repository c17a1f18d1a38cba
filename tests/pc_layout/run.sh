#!/usr/bin/env bash
# Installs the small project beside this script with a library folder two levels deep
# (lib/x86_64-linux-gnu, as a Debian system has it) into a prefix with a blank, then builds
# and runs a program against it through pkg-config, under --as-needed: the .pc files must
# name the installed folders, the double's link line must survive the blank, and
# googletest's .pc files must give their version.
# Usage: run.sh ORVA_SOURCE_DIR CXX
set -euo pipefail
source_dir=$1 cxx=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orva-pc-layout.XXXXXX")
trap 'rm -rf "$work"' EXIT
run() { echo "+ $*"; "$@"; }

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
run cmake -S "$here" -B "$work/build" -G Ninja -DORVA_SOURCE_DIR="$source_dir" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_INSTALL_LIBDIR=lib/x86_64-linux-gnu "${launcher[@]}" >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
run cmake --build "$work/build" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
prefix="$work/a prefix with blanks/usr"
run cmake --install "$work/build" --prefix "$prefix" >/dev/null

export PKG_CONFIG_PATH="$prefix/lib/x86_64-linux-gnu/pkgconfig" PKG_CONFIG_LIBDIR="$prefix/lib/x86_64-linux-gnu/pkgconfig"
failed=0
# What pkg-config names, read back as the shell reads it: each folder must be the installed one,
# also where pkg-config defines the prefix itself (--define-prefix, which takes it to be two
# levels above the .pc file's folder).
for define in "" --define-prefix; do
  for module in layout_plain layout_double orva-gtest orva-gmock_main; do
    for variable in libdir includedir; do
      eval "named=$(pkg-config $define --variable=$variable $module)"
      [[ $named == /* && -d $named ]] ||
        { echo "$module names the $variable '$named' ($define), which is no folder" >&2; failed=1; continue; }
      case $variable in
        libdir) want="$prefix/lib/x86_64-linux-gnu" ;;
        includedir) want="$prefix/include" ;;
      esac
      [[ $(cd "$named" && pwd -P) == $(cd "$want" && pwd -P) ]] ||
        { echo "$module names the $variable '$named' ($define), not '$want'" >&2; failed=1; }
    done
  done
done
pkg-config --exists 'orva-gtest >= 1.12' 'orva-gmock >= 1.12' ||
  { echo "googletest's .pc files give no version: $(pkg-config --modversion orva-gtest)" >&2; failed=1; }

# The double named before and after the plain library; the output is used as pkg-config's
# documentation says, through the shell.
for order in "layout_double layout_plain" "layout_plain layout_double"; do
  flags=$(pkg-config --cflags --libs $order)
  eval "words=($flags)"
  run "$cxx" -std=c++17 "$here/program.cpp" -o "$work/program" -Wl,--as-needed "${words[@]}" ||
    { echo "the link line of '$order' does not link: $flags" >&2; failed=1; continue; }
  run "$work/program" || failed=1
done
[[ $failed -eq 0 ]] && echo "pc layout: passed"
exit $failed
