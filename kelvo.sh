#!/usr/bin/env bash
# Builds Kelvo in build/ (Release) when needed, then starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build -j"$(nproc)" --target kelvo >/dev/null
exec build/kelvo
