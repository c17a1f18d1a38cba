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

step "Testing an error path with the OS-call mocks and self-deleting temporary files"
"$build/examples/save_file_test" --gtest_brief=1 || fail "the save_text tests failed"

echo
echo "demo: all steps passed"
