#!/usr/bin/env bash
# Installs what is missing, builds, installs the modules into the install registry
# and starts workbench.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "没有图形显示。请在桌面中运行，或者：xvfb-run -a $BUILD_DIR/bin/workbench"
  echo "(No display found. Run it on a desktop, or: xvfb-run -a $BUILD_DIR/bin/workbench)"
  exit 0
fi
exec "$BUILD_DIR/bin/workbench" "$@"
