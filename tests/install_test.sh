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
# The toolchain, and the package of the prefix $1: a cross toolchain searches packages only
# below its sysroot, so the package's folder is named.
package_args() {
  [[ -n $toolchain ]] || return 0
  printf '%s\n' "-DCMAKE_TOOLCHAIN_FILE=$toolchain" \
    "-Dorva_DIR=$(dirname "$(find "$1" -name orvaConfig.cmake -print -quit)")"
}
mapfile -t toolchain_args < <(package_args "$prefix")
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
echo "== without the stand-ins"
# A target installs the libraries alone; its own relay and configuration parser, of the
# same names, take the stand-ins' place. Here copies of the stand-ins play the target's.
for component in libraries googletest; do
  run cmake --install "$build" --prefix "$work/target" --component $component >/dev/null
done
mapfile -t target_args < <(package_args "$work/target")
unset PKG_CONFIG_PATH PKG_CONFIG_LIBDIR
if cmake -S "$consumer" -B "$work/no-relay" -G Ninja -DCMAKE_PREFIX_PATH="$work/target" \
  -DCMAKE_CXX_COMPILER="$cxx" "${target_args[@]}" >"$work/no-relay.log" 2>&1; then
  echo "install test: the package loaded without a relay library" >&2
  exit 1
fi
grep -q "libmurnel was not found" "$work/no-relay.log" || { cat "$work/no-relay.log"; exit 1; }
mkdir -p "$work/system"
find "$prefix" \( -name 'libmurnel.so*' -o -name 'liborva-kiv-config-parser-*.so*' \) -exec cp -P {} "$work/system/" \;
# On the host the package searches the library path; a cross build names each library.
found=(-DCMAKE_LIBRARY_PATH="$work/system")
[[ -n $toolchain ]] && found=(-DORVA_murnel_LIBRARY="$work/system/libmurnel.so"
  -DORVA_orva-kiv-config-parser-19-03_LIBRARY="$work/system/liborva-kiv-config-parser-19-03.so"
  -DORVA_orva-kiv-config-parser-20-11_LIBRARY="$work/system/liborva-kiv-config-parser-20-11.so")
run cmake -S "$consumer" -B "$work/target-build" -G Ninja -DCMAKE_PREFIX_PATH="$work/target" "${found[@]}" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  "${target_args[@]}" >"$work/target-configure.log" || { cat "$work/target-configure.log"; exit 1; }
run cmake --build "$work/target-build"
for program in consumer_20_11 consumer_19_03; do
  LD_LIBRARY_PATH=$work/system run "${emulator[@]}" "$work/target-build/$program"
done
echo "install test: passed"
