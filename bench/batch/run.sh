#!/usr/bin/env bash
# Prints the batch benchmark's figures: files per second and the per-file cost of the first and
# the last tenth of a batch (a ratio near 1 means the cost does not grow with the batch).
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-$(dirname "$0")/../../build}
export QT_QPA_PLATFORM=offscreen
cmake --build "$BUILD_DIR" --target batch_bench -j2 >/dev/null
"$BUILD_DIR/bin/batch_bench" "${1:-2000}"
