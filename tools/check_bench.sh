#!/usr/bin/env bash
# Compares the bench total of an executable with the latest "Bench: N" line in
# the commit log (the first number on it is the classic total). Fails on a
# difference; says so and passes when the log holds no such line.
set -euo pipefail
exe=${1:-build/kelvo}
cd "$(dirname "$0")/.."
expected=$(git log --format=%B 2>/dev/null | sed -n -E 's/^Bench: *([0-9][0-9,]*).*/\1/p' | head -n 1 | tr -d ,)
actual=$("$exe" bench 2>/dev/null | sed -n -E 's/^Nodes searched: *([0-9]+).*/\1/p' | head -n 1)
if [ -z "$actual" ]; then
  echo "check_bench: $exe bench printed no node count" >&2
  exit 1
fi
if [ -z "$expected" ]; then
  echo "check_bench: no Bench line in the commit log; bench total $actual"
  exit 0
fi
if [ "$expected" != "$actual" ]; then
  echo "check_bench: bench total $actual differs from the commit log's Bench: $expected" >&2
  exit 1
fi
echo "check_bench: bench total $actual matches the commit log"
