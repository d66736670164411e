#!/bin/sh
# Prints the processing list figures: a folder search adding 10,000 and 100,000 files (half of
# 20,000 and 200,000 files on disk match), how time grows between them, memory for the rows and
# the repaint cost at the end of the list.
#   bench/list/run.sh [build dir] [extra list_bench arguments]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
[ $# -gt 0 ] && shift
cmake --build "$build" --target list_bench -j2 >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bin/list_bench" "$@"
