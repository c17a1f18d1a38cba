#!/usr/bin/env bash
# Every code block of the documents is taken from a file that the build compiles: each
# fenced block tagged cpp, c, cmake or json in README.md, CONTRIBUTING.md and docs/*.md
# must stand, line for line, in one tracked file under examples/. White space around a
# line and blank lines do not count. A line "// ...", "# ..." or "..." marks an elision:
# the pieces around it must stand in that one file in their order.
# Usage: scripts/check_docs.sh   (exits non-zero and names each block that matches nothing)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v python3 >/dev/null || { echo "check_docs.sh: python3 is missing" >&2; exit 2; }
exec python3 - <<'PY'
import pathlib, re, subprocess, sys

CHECKED = {"cpp", "c", "c++", "cmake", "json"}
ELISION = {"...", "// ...", "# ..."}

def tracked(*patterns):
    out = subprocess.run(["git", "ls-files", "-z", "--", *patterns], check=True,
                         capture_output=True, text=True).stdout
    return [p for p in out.split("\0") if p]

def lines_of(text):
    return [line.strip() for line in text.splitlines() if line.strip()]

def find(piece, lines, start):
    n = len(piece)
    for i in range(start, len(lines) - n + 1):
        if lines[i:i + n] == piece:
            return i + n
    return -1

def stands_in(pieces, lines):
    at = 0
    for piece in pieces:
        at = find(piece, lines, at)
        if at < 0:
            return False
    return True

examples = {p: lines_of(pathlib.Path(p).read_text(errors="replace")) for p in tracked("examples")}
documents = [p for p in tracked("README.md", "CONTRIBUTING.md", "docs") if p.endswith(".md")]
fence = re.compile(r"^\s*(```+|~~~+)\s*([\w+-]*)")
blocks = failures = 0
for doc in documents:
    text = pathlib.Path(doc).read_text().splitlines()
    i = 0
    while i < len(text):
        m = fence.match(text[i])
        if not m:
            i += 1
            continue
        marker, tag, first = m.group(1), m.group(2).lower(), i + 1
        i += 1
        while i < len(text) and not text[i].strip().startswith(marker):
            i += 1
        body = text[first:i]
        i += 1
        if tag not in CHECKED:
            continue
        blocks += 1
        pieces, piece = [], []
        for line in lines_of("\n".join(body)):
            if line in ELISION:
                if piece:
                    pieces.append(piece)
                piece = []
            else:
                piece.append(line)
        if piece:
            pieces.append(piece)
        if pieces and not any(stands_in(pieces, lines) for lines in examples.values()):
            failures += 1
            print(f"{doc}:{first}: this {tag} block stands in no file under examples/", file=sys.stderr)
if failures:
    print(f"docs: {failures} of {blocks} code blocks are not taken from examples/", file=sys.stderr)
    sys.exit(1)
print(f"docs: {blocks} code blocks in {len(documents)} documents, each taken from examples/")
PY
