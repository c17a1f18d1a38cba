#!/bin/bash
# Installs the build into a temporary prefix, builds the consumer project against it with
# --as-needed, and runs its tests; then links small programs through pkg-config, the
# doubles named before and after our libraries, with and without --as-needed. Usage: run.sh <build dir> <consumer source dir>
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
"$tmp/build/plugin_consumer_19_03_stub_first"
"$tmp/build/plugin_consumer_19_03_loader_first"

# Through pkg-config, as a user's own build links: the double named before or after a
# library of ours that needs the library it replaces, with and without --as-needed.
export PKG_CONFIG_PATH=$pc_dir PKG_CONFIG_LIBDIR=$pc_dir
cxx=${CXX:-c++}
pc=$tmp/pc
mkdir "$pc"
# pc_words FLAG... MODULE...: pkg-config's output in the array `words`, read as a shell reads
# it: a prefix with blanks comes escaped.
pc_words() { local out; out=$(pkg-config "$@") && eval "words=($out)"; }
compile() {  # compile OBJECT SOURCE MODULES...: $source/SOURCE.cpp into $pc/OBJECT.o, with $defines
  local object=$1 name=$2
  shift 2
  words=()
  (($# == 0)) || pc_words --cflags "$@"
  # shellcheck disable=SC2086  # the defines are words
  "$cxx" -std=c++17 $defines -c "$source/$name.cpp" -o "$pc/$object.o" "${words[@]}"
}
link() {  # link OBJECT OUTPUT MODE MODULES...
  local object=$1 output=$2 mode=$3
  shift 3
  pc_words --libs "$@"
  "$cxx" "$object" -o "$output" "-Wl,$mode" "${words[@]}" -ldl ||
    { echo "linking $output failed: $mode $*" >&2; exit 1; }
}
both_ways() {  # both_ways OBJECT RUN... -- FIRST SECOND [MORE...]: links and runs in each order and mode
  local object=$1
  shift
  local run=()
  while [[ $1 != -- ]]; do run+=("$1"); shift; done
  shift
  local first=$1 second=$2
  shift 2
  for mode in --no-as-needed --as-needed; do
    for order in "$first $second" "$second $first"; do
      # shellcheck disable=SC2086  # the order is two words
      link "$object" "$pc/program" "$mode" $order "$@"
      "$pc/program" "${run[@]}" >"$pc/run.log" 2>&1 ||
        { cat "$pc/run.log"; echo "failed with $mode, linked as: $order $*" >&2; exit 1; }
    done
  done
}

defines=""
compile load_order load_order
doubles=(
  "tovo_osal_stub libtovo_osal.so usage_gauge ready_signal orva-kiv-config-loader-19-03
   orva-kiv-config-loader-20-11 orva-kiv-ipc-uds-19-03 orva_em_common-19-03 orva_em_common-20-11
   orva-kiv-manifest_handler-19-03 orva-exec-19-03 orva-exec-20-11"
  "orva-log-stub-19-03 liborva-log-19-03.so orva_em_common-19-03 orva-exec-19-03"
  "orva-log-stub-20-11 liborva-log-20-11.so orva_em_common-20-11 orva-exec-20-11"
  "orva-log-mock-20-11 liborva-log-20-11.so orva_em_common-20-11 orva-exec-20-11"
  "orva-kiv-config-loader-stub-19-03 liborva-kiv-config-loader-19-03.so orva-kiv-manifest_handler-19-03")
for row in "${doubles[@]}"; do
  # shellcheck disable=SC2206  # a row is words
  words=($row)
  double=${words[0]} real=${words[1]}
  for user in "${words[@]:2}"; do
    both_ways "$pc/load_order.o" "lib$double.so" "$real" -- "$user" "$double"
  done
done

compile pc_osal_consumer pc_osal_consumer tovo_osal_stub orva-gmock_main
both_ways "$pc/pc_osal_consumer.o" -- usage_gauge tovo_osal_stub orva-gmock_main
defines=-DREADY_SIGNAL compile pc_ready_consumer pc_osal_consumer ready_signal tovo_osal_stub orva-gmock_main
both_ways "$pc/pc_ready_consumer.o" -- ready_signal tovo_osal_stub orva-gmock_main

compile pc_plugin_consumer pc_plugin_consumer orva-s2r-plugin-loader-20-11
both_ways "$pc/pc_plugin_consumer.o" -- orva-s2r-plugin-loader-20-11 orva-s2r-plugin-stub-20-11
# The stub plug-in, built as 20-11, with a 19-03 application: compiled with the flags of
# both modules in either order, the application keeps its flavour (-Werror: a second
# ORVA_FLAVOUR is a redefinition), and the stub serves the 19-03 loader.
for order in "orva-s2r-plugin-loader-19-03 orva-s2r-plugin-stub-20-11" \
             "orva-s2r-plugin-stub-20-11 orva-s2r-plugin-loader-19-03"; do
  # shellcheck disable=SC2086  # the order is two words
  defines="-Werror -DEXPECTED_FLAVOUR=1903" compile pc_plugin_consumer_19_03 pc_plugin_consumer $order
done
both_ways "$pc/pc_plugin_consumer_19_03.o" -- orva-s2r-plugin-loader-19-03 orva-s2r-plugin-stub-20-11
echo "installed mocks: passed"
