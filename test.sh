#!/usr/bin/env bash
# Builds Kelvo and its tests in build/ (Release) and runs every test; under CI
# (CI set) warnings are errors.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release ${CI:+-DKELVO_WERROR=ON}
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
