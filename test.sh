#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build}
started=$SECONDS
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j"$(nproc)"
echo "build: $((SECONDS - started)) s"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
# A test without its own limit gets 300 s, so a hang ends as a failure instead of stalling the run.
# No retries: a test that fails now and then points at a fault.
ctest --output-on-failure -j"$(nproc)" --timeout 300 "$@"
