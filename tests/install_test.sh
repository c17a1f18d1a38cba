#!/usr/bin/env bash
# Installs BUILD_DIR into a temporary prefix, moves the prefix elsewhere, and builds and
# runs an outside application against it: through find_package(orva) and through
# pkg-config. Then it builds the example application of the guides the same way, runs its
# unit test, and runs it against the installed execution manager. Last it installs the
# libraries without the stand-ins, as a target would. Everything happens in
# one temporary folder, removed at the end, with every process that it started.
# Usage: install_test.sh BUILD_DIR CONSUMER_DIR CXX "CXXFLAGS" "LDFLAGS" [TOOLCHAIN_FILE [EMULATOR...]]
set -euo pipefail
build=$1 consumer=$2 cxx=$3 cxxflags=$4 ldflags=$5
toolchain=${6:-}
emulator=("${@:7}")
outside_app=$(cd "$(dirname "$0")/../examples/outside_app" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orva-install.XXXXXX")
manager=""
cleanup() {
  if [[ -n $manager ]]; then kill "$manager" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
run() { echo "+ $*"; "$@"; }

# A prefix with a comma or a bracket is refused, and nothing is installed.
for name in "q-com,ma" "q-br[x]"; do
  if cmake --install "$build" --prefix "$work/$name" >"$work/refused.log" 2>&1 || [[ -e "$work/$name" ]] ||
    ! tr -s ' \n' ' ' <"$work/refused.log" | grep -q "a comma or a bracket in the path"; then
    echo "install test: the prefix '$name' was not refused before anything was installed: $(<"$work/refused.log")" >&2
    exit 1
  fi
done
run cmake --install "$build" --prefix "$work/staged" >/dev/null
run mv "$work/staged" "$work/moved"
prefix=$work/moved

echo "== find_package(orva)"
# The toolchain of a cross build; the package is found through CMAKE_PREFIX_PATH all the same.
package_args() {
  [[ -z $toolchain ]] || echo "-DCMAKE_TOOLCHAIN_FILE=$toolchain"
}
mapfile -t toolchain_args < <(package_args)
configure() {  # configure SOURCE_DIR BUILD_DIR
  run cmake -S "$1" -B "$2" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    "${toolchain_args[@]}" >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
}
configure "$consumer" "$work/cmake-build"
run cmake --build "$work/cmake-build"
for program in consumer_20_11 consumer_19_03 consumer_gtest consumer_keeps_double; do
  run "${emulator[@]}" "$work/cmake-build/$program"
done
# keeps_double NEEDED: what --as-needed left of consumer_keeps_double's libraries.
keeps_double() { readelf -d "$1/consumer_keeps_double" | grep -o "lib$2\.so[.0-9]*" || true; }
[[ -n $(keeps_double "$work/cmake-build" orva-log-stub-20-11) ]] ||
  { echo "install test: --as-needed dropped the double" >&2; exit 1; }
[[ -z $(keeps_double "$work/cmake-build" orva-kiv-ipc-common-20-11) ]] ||
  { echo "install test: the double's link turned --as-needed off for the libraries after it" >&2; exit 1; }

# A googletest of the version that the .pc files say, and folders that they name exist.
pkg_config() { PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name orva-gtest.pc -print -quit)") pkg-config "$@"; }
run pkg_config --exists 'orva-gtest >= 1.12' 'orva-gmock_main >= 1.12'
# A link that a library keeps for itself (KEPT:) reaches no user's link line.
if pkg_config --libs orva-kiv-ipc-qnxmp-20-11 | grep -q -- -ltovo_core-19-03; then
  echo "install test: orva-kiv-ipc-qnxmp-20-11.pc hands its own kept link to the user" >&2
  exit 1
fi

echo "== pkg-config"
pcdir=$(dirname "$(find "$prefix" -name 'orva-core-20-11.pc' -print -quit)")
export PKG_CONFIG_PATH=$pcdir PKG_CONFIG_LIBDIR=$pcdir
mkdir -p "$work/pc-build"
# pc_words MODULE...: the flags of the modules in the array `words`, read as a shell reads
# them: a prefix with blanks comes escaped.
words=()
pc_words() { local out; out=$(pkg-config --cflags --libs "$@") && eval "words=($out)"; }
for flavour in 20-11 19-03; do
  pc_words "orva-core-$flavour" tovo_osal
  # shellcheck disable=SC2086  # the flags are words
  run "$cxx" -std=c++17 $cxxflags "$consumer/consumer.cpp" -o "$work/pc-build/consumer_$flavour" \
    "${words[@]}" $ldflags
  run "${emulator[@]}" "$work/pc-build/consumer_$flavour"
done
pc_words orva-core-20-11 orva-gmock_main
# shellcheck disable=SC2086
run "$cxx" -std=c++17 $cxxflags "$consumer/consumer_test.cpp" -o "$work/pc-build/consumer_gtest" \
  "${words[@]}" $ldflags
run "${emulator[@]}" "$work/pc-build/consumer_gtest"

echo "== run paths that do not depend on the folder a program starts in"
# runpaths PROGRAM: each entry of its RUNPATH or RPATH, one to a line.
runpaths() { readelf -d "$1" | sed -nE 's/.*\((RUNPATH|RPATH)\).*\[(.*)\]$/\2/p' | tr ':' '\n'; }
# pkg-config found by a relative path, from the folder above the prefix, as a user may.
relative=${pcdir#"$work/"}
(cd "$work" && PKG_CONFIG_PATH=$relative PKG_CONFIG_LIBDIR=$relative pc_words orva-core-20-11 tovo_osal &&
  # shellcheck disable=SC2086
  run "$cxx" -std=c++17 $cxxflags "$consumer/consumer.cpp" -o "$work/pc-build/relative" "${words[@]}" $ldflags)
for program in "$work/pc-build/relative" "$work/pc-build/consumer_20-11" "$work/cmake-build/consumer_20_11"; do
  while IFS= read -r entry; do
    [[ -z $entry || $entry == /* || $entry == '$ORIGIN'* ]] ||
      { echo "install test: ${program#"$work/"} has the run path '$entry', relative to where it starts" >&2; exit 1; }
  done < <(runpaths "$program")
done
# Linked through an absolute PKG_CONFIG_PATH, a program finds its libraries from any folder.
mkdir -p "$work/elsewhere/lib"
(cd "$work/elsewhere" && run "${emulator[@]}" "$work/pc-build/consumer_20-11")

echo "== the example application of the guides"
configure "$outside_app" "$work/app-build"
run cmake --build "$work/app-build"
run "${emulator[@]}" "$work/app-build/heater_test" --gtest_brief=1
em_dir=$work/em
mkdir "$em_dir"
exec 3< <(exec "${emulator[@]}" "$prefix/bin/orva-exec-manager" --socket-dir "$em_dir")
manager=$!
read -r -t 60 -u 3 listening || { echo "the installed execution manager did not start" >&2; exit 1; }
echo "$listening"
app_output=$(TALV_ORVA_EM_SOCKET_DIR=$em_dir TALV_ORVA_EM_PROCESS_NAME=heater \
  TALV_ORVA_GENERAL_CONFIG_PATH=$outside_app TALV_ORVA_DLT_APP_CONFIG_FILE=$outside_app/ara_DLT_am.json \
  "${emulator[@]}" "$work/app-build/heater") || { echo "$app_output"; echo "the heater failed" >&2; exit 1; }
echo "$app_output"
kill "$manager" || { echo "the execution manager ended before it was stopped" >&2; exit 1; }
manager_output=$(cat <&3)
manager=""
echo "$manager_output"
grep -q "HEAT CTRL .*\[cabin at 19 target 19\]" <<<"$app_output" || { echo "the heater did not reach 19" >&2; exit 1; }
for said in "hello from heater" "heater reports running" "heater reports terminating"; do
  grep -qx "exec manager: $said" <<<"$manager_output" || { echo "the manager never heard: $said" >&2; exit 1; }
done

echo "== without the stand-ins"
# A target installs the libraries alone, without googletest; its own relay and
# configuration parser, of the same names, take the stand-ins' place. Here copies of the
# stand-ins play the target's.
run cmake --install "$build" --prefix "$work/target" --component libraries >/dev/null
if find "$work/target" -name 'libg*test*' -o -name 'orva-testing-targets.cmake' | grep -q .; then
  echo "install test: the libraries component holds googletest or what is built on it" >&2
  exit 1
fi
mapfile -t target_args < <(package_args)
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
for program in consumer_20_11 consumer_19_03 consumer_keeps_double; do
  LD_LIBRARY_PATH=$work/system run "${emulator[@]}" "$work/target-build/$program"
done
echo "install test: passed"
