#!/usr/bin/env bash
# Pictures of the real program for a person to read: the main window at its first size and with
# each of its pages in front, under a virtual X display (Xvfb), with one rule of each kind and a
# few files in the list. Look at them: every caption readable, nothing cut.
#
#   scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]     (defaults: build, build/screenshots)
#   WB_SCREEN=1366x768 scripts/screenshots.sh         (the virtual screen; default 1920x1080)
#
# The test module Probe.so (host/tests) adds the files, takes the pictures and closes the window;
# the settings folder is a temporary one, so nothing of the user's is read or changed.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath -m "${1:-$ROOT/build}")
OUT=$(realpath -m "${2:-$BUILD/screenshots}")
SCREEN=${WB_SCREEN:-1920x1080}

cmake --build "$BUILD" --target wb_install_modules workbench wbinstall Probe -j2 >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/config" "$WORK/files" "$OUT"
rm -f "$OUT"/main*.png

# Every installed module plus the probe.
cp "$BUILD/bin/workbench.modules.json" "$WORK/registry.json"
cp "$BUILD/testmodules/Probe.so" "$WORK/Probe.so"
"$BUILD/bin/wbinstall" --registry "$WORK/registry.json" install "$WORK/Probe.so" >/dev/null

# One rule of each kind, as saved by an earlier run (items not named keep their defaults).
rule() {  # kind find replace
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<propertyitems><PropertyItem  Version="1.0" ID="%s"><Item Caption="替换设置" Value=""><Item Caption="原文本" Value="%s"/><Item Caption="新文本" Value="%s"/></Item></PropertyItem></propertyitems>' "$1" "$2" "$3"
}
rule Word "甲方" "乙方" >"$WORK/config/rules-word.xml"
rule Excel "2023年" "2024年" >"$WORK/config/rules-excel.xml"
rule PPT "草稿" "定稿" >"$WORK/config/rules-ppt.xml"

# Files of each type and of several sizes for the list.
rows=""
add_file() {  # name bytes
  head -c "$2" /dev/zero >"$WORK/files/$1"
  rows+="$WORK/files/$1"$'\n'
}
add_file "年度报告 2024.docx" 48213
add_file "合同 第2版.doc" 1536
add_file "销售数据 汇总.xlsx" 1572864
add_file "预算.xls" 812
add_file "产品介绍.pptx" 3355443
add_file "旧版演示.ppt" 20480

WB_REGISTRY="$WORK/registry.json" \
WB_MODULE_DIR="$BUILD/modules" \
WB_DATA_DIR="$BUILD/bin" \
WB_CONFIG_DIR="$WORK/config" \
WB_PROBE_LOG="$WORK/probe.log" \
WB_PROBE_QUIT_MS=1500 \
WB_PROBE_ROWS="$rows" \
WB_PROBE_SHOT="$OUT/main.png" \
QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 ${SCREEN}x24" "$BUILD/bin/workbench"

grep -E '^Probe.so (size|page)' "$WORK/probe.log" || true
ls -1 "$OUT"/main*.png
