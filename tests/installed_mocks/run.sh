#!/bin/bash
# Installs the build into a temporary prefix, builds the consumer project against it with
# --as-needed, and runs its tests. Usage: run.sh <build dir> <consumer source dir>
set -euo pipefail
build=$1
source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
pc_dir=$(dirname "$(find "$tmp/prefix" -name tovo_testutils.pc | head -n 1)")
PKG_CONFIG_PATH=$pc_dir cmake -S "$source" -B "$tmp/build" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  -DCMAKE_EXE_LINKER_FLAGS=-Wl,--as-needed >"$tmp/configure.log" || { cat "$tmp/configure.log"; exit 1; }
cmake --build "$tmp/build" -j 1 >"$tmp/build.log" || { cat "$tmp/build.log"; exit 1; }
needed=$(readelf -d "$tmp/build/keeps_doubles")
for library in libtovo_osal_stub libtovo_testutils; do
  grep -q "\[$library\.so" <<<"$needed" || { echo "--as-needed dropped $library" >&2; exit 1; }
done
"$tmp/build/stub_consumer"
"$tmp/build/interposer_consumer"
