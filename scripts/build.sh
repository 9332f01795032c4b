#!/usr/bin/env bash
# Installs what is missing, then configures and builds the program into
# build/ (the binary is build/orsolan-cli).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
echo "build.sh: configuring build/ (Release, the program alone)" >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORSOLAN_BUILD_TESTS=OFF >/dev/null
echo "build.sh: building build/orsolan-cli on $(nproc) cores (a minute or two)" >&2
cmake --build build --target orsolan-cli -j "$(nproc)" >/dev/null
echo "build.sh: done: build/orsolan-cli" >&2
