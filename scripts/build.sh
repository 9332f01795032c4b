#!/usr/bin/env bash
# Installs what is missing, then configures and builds the program into
# build/ (the binary is build/orsolan-cli).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORSOLAN_BUILD_TESTS=OFF >/dev/null
cmake --build build --target orsolan-cli -j "$(nproc)" >/dev/null
