#!/usr/bin/env bash
# Installs BUILD_DIR into a temporary prefix, moves the prefix elsewhere, and builds and
# runs an outside application against it: through find_package(orva) and through
# pkg-config. Everything happens in one temporary folder, removed at the end.
# Usage: install_test.sh BUILD_DIR CONSUMER_DIR CXX "CXXFLAGS" "LDFLAGS" [TOOLCHAIN_FILE [EMULATOR...]]
set -euo pipefail
build=$1 consumer=$2 cxx=$3 cxxflags=$4 ldflags=$5
toolchain=${6:-}
emulator=("${@:7}")
work=$(mktemp -d "${TMPDIR:-/tmp}/orva-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
run() { echo "+ $*"; "$@"; }

run cmake --install "$build" --prefix "$work/staged" >/dev/null
run mv "$work/staged" "$work/moved"
prefix=$work/moved

echo "== find_package(orva)"
toolchain_args=()
# A cross toolchain searches packages only below its sysroot: name the package's folder.
[[ -n $toolchain ]] && toolchain_args=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -Dorva_DIR="$(dirname "$(find "$prefix" -name orvaConfig.cmake -print -quit)")")
run cmake -S "$consumer" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  "${toolchain_args[@]}" >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
run cmake --build "$work/cmake-build"
for program in consumer_20_11 consumer_19_03 consumer_gtest; do
  run "${emulator[@]}" "$work/cmake-build/$program"
done

echo "== pkg-config"
pcdir=$(dirname "$(find "$prefix" -name 'orva-core-20-11.pc' -print -quit)")
export PKG_CONFIG_PATH=$pcdir PKG_CONFIG_LIBDIR=$pcdir
mkdir -p "$work/pc-build"
for flavour in 20-11 19-03; do
  # shellcheck disable=SC2046,SC2086  # pkg-config prints words; the flags are words
  run "$cxx" -std=c++17 $cxxflags "$consumer/consumer.cpp" -o "$work/pc-build/consumer_$flavour" \
    $(pkg-config --cflags --libs "orva-core-$flavour" tovo_osal) $ldflags
  run "${emulator[@]}" "$work/pc-build/consumer_$flavour"
done
# shellcheck disable=SC2046,SC2086
run "$cxx" -std=c++17 $cxxflags "$consumer/consumer_test.cpp" -o "$work/pc-build/consumer_gtest" \
  $(pkg-config --cflags --libs orva-core-20-11 orva-gmock_main) $ldflags
run "${emulator[@]}" "$work/pc-build/consumer_gtest"
echo "install test: passed"
