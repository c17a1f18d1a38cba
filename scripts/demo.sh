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

step "A 20-11 server and a 19-03 client over QNX message passing"
channels=$(mktemp -d)
trap 'rm -rf "$channels"' EXIT
"$build/examples/ipc_server" "$channels" qnxmp:/demo/echo 3 &
server=$!
"$build/examples/ipc_client" "$channels" qnxmp:/demo/echo 3 || fail "the client did not get every answer"
wait "$server" || fail "the server did not answer every message"
echo
echo "demo: all steps passed"
