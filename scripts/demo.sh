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

step "Logging to the console and to a DLT file, read back by dlt-convert"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
"$build/examples/log_hello-20-11" "$logs" || fail "the logging application failed"
command -v dlt-convert >/dev/null || fail "dlt-convert is missing: run scripts/deps.sh demo"
dlt-convert -a "$logs/DEMO.dlt" || fail "dlt-convert could not read $logs/DEMO.dlt"
[[ $(dlt-convert -a "$logs/DEMO.dlt" | grep -c 'DEMO ENG') -eq 5 ]] || fail "DEMO.dlt should hold 5 messages"

step "The same application against the console-printing logging double"
"$build/examples/log_hello_stub-20-11" "$logs" || fail "the application failed against the double"

echo
echo "demo: all steps passed"
