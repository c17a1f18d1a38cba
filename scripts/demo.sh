#!/usr/bin/env bash
# Runs the example applications against the platform stand-ins, as one short story.
# Exits 0 when every step went well; a failing step says which it was.
set -euo pipefail
build=${1:-build/default}
step() { printf '\n== %s\n' "$*"; }
fail() { echo "demo: step failed: $*" >&2; exit 1; }

step "Validating instance specifiers with ara::core"
"$build/examples/hello_core" a/b/c /a/b A_1 || fail "every specifier should be valid"
if "$build/examples/hello_core" a//b 1a >/dev/null; then fail "invalid specifiers were accepted"; fi
"$build/examples/hello_core" a//b 1a || true

step "Reading a manifest and receiving a power-state change through the stub power plug-in"
TALV_ORVA_GENERAL_CONFIG_PATH=examples/config "$build/examples/power_demo" ||
  fail "power_demo should find examples/config/power_demo.json and receive suspend state 3"
step "Reporting to the execution manager and changing a function group's state with ara::exec"
em_dir=$(mktemp -d)
trap 'kill "$em_pid" 2>/dev/null || true; rm -rf "$em_dir"' EXIT
echo '{"function_groups": [{"name": "MachineFG", "states": ["Off", "Startup", "Running"], "initial": "Startup"}]}' \
  >"$em_dir/groups.json"
exec 3< <(exec "$build/platform/exec_manager/orva-exec-manager" --socket-dir "$em_dir" --config "$em_dir/groups.json")
em_pid=$!
read -r -u 3 ready || fail "the execution manager stand-in did not start"
echo "$ready"
export TALV_ORVA_EM_SOCKET_DIR=$em_dir
TALV_ORVA_EM_PROCESS_NAME=demo_19_03 "$build/examples/exec_demo_19_03" MachineFG Running ||
  fail "the 19-03 application did not get its state change notified"
TALV_ORVA_EM_PROCESS_NAME=demo_20_11 "$build/examples/exec_demo_20_11" MachineFG Off ||
  fail "the 20-11 application did not get its state change notified"
TALV_ORVA_EM_PROCESS_NAME=c_app "$build/examples/report_ready" || fail "the C program could not report ready"
kill "$em_pid"
manager_log=$(cat <&3)
echo "$manager_log"
grep -q "c_app reports running" <<<"$manager_log" || fail "the execution manager did not hear the C program"

echo
echo "demo: all steps passed"
