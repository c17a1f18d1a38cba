#!/usr/bin/env bash
# Runs the example applications against the platform stand-ins, as one short story.
# Exits 0 when every step went well; a failing step says which it was. Leaves no process
# and no file behind.
set -euo pipefail
build=${1:-build/default}
work=$(mktemp -d)
children=()
cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
step() { printf '\n== %s\n' "$*"; }
fail() { echo "demo: step failed: $*" >&2; exit 1; }

step "The first program of the README"
"$build/examples/first_program" || fail "the first program failed"

step "Validating instance specifiers with ara::core"
"$build/examples/hello_core" a/b/c /a/b A_1 || fail "every specifier should be valid"
if "$build/examples/hello_core" a//b 1a >/dev/null; then fail "invalid specifiers were accepted"; fi
"$build/examples/hello_core" a//b 1a || true

step "Logging to the console and to a DLT file, read back by dlt-convert"
logs=$work/logs
mkdir "$logs"
"$build/examples/log_hello-20-11" "$logs" || fail "the logging application failed"
command -v dlt-convert >/dev/null || fail "dlt-convert is missing: run scripts/deps.sh demo"
dlt-convert -a "$logs/DEMO.dlt" || fail "dlt-convert could not read $logs/DEMO.dlt"
[[ $(dlt-convert -a "$logs/DEMO.dlt" | grep -c 'DEMO ENG') -eq 5 ]] || fail "DEMO.dlt should hold 5 messages"

step "The same application against the console-printing logging double"
"$build/examples/log_hello_stub-20-11" "$logs" || fail "the application failed against the double"

step "Reporting to the execution manager and changing a function group's state with ara::exec"
em_dir=$work/em
mkdir "$em_dir"
echo '{"function_groups": [{"name": "MachineFG", "states": ["Off", "Startup", "Running"], "initial": "Startup"}]}' \
  >"$em_dir/groups.json"
exec 3< <(exec "$build/platform/exec_manager/orva-exec-manager" --socket-dir "$em_dir" --config "$em_dir/groups.json")
em_pid=$!
children+=("$em_pid")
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

step "A 20-11 server and a 19-03 client over QNX message passing"
channels=$work/channels
mkdir "$channels"
"$build/examples/ipc_server" "$channels" qnxmp:/demo/echo 3 &
server=$!
children+=("$server")
"$build/examples/ipc_client" "$channels" qnxmp:/demo/echo 3 || fail "the client did not get every answer"
wait "$server" || fail "the server did not answer every message"

step "A JSON request over a Unix-domain socket channel, read with the JSON wrapper (19-03)"
uds_dir=$work/uds
mkdir "$uds_dir"
"$build/examples/uds_json" "$uds_dir" || fail "the service did not read the request or the client got no answer"

step "Finding a configuration with the 20-11 loader and packing it into an IPC message buffer"
TALV_ORVA_GENERAL_CONFIG_PATH=examples/config "$build/examples/find_config" power_demo ||
  fail "find_config should find examples/config/power_demo.json"

step "Reading a manifest and receiving a power-state change through the stub power plug-in"
TALV_ORVA_GENERAL_CONFIG_PATH=examples/config "$build/examples/power_demo" ||
  fail "power_demo should find examples/config/power_demo.json and receive suspend state 3"

step "Testing an error path with the OS-call mocks and self-deleting temporary files"
"$build/examples/save_file_test" --gtest_brief=1 || fail "the save_text tests failed"

echo
echo "demo: all steps passed"
