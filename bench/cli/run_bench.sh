#!/usr/bin/env bash
# textswap with two workers against one worker on the same batch of small generated .docx files,
# measured side by side (alternating runs, best of each) and printed as a ratio.
#   bench/cli/run_bench.sh [path/to/textswap]   (N=files, ROUNDS=alternations)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
TEXTSWAP=${1:-$HERE/../../build/bin/textswap}
N=${N:-60}
ROUNDS=${ROUNDS:-3}
GEN=${WB_BENCH_DIR:-$HERE/../../../shared/bench}/gen_corpus.py

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
/usr/bin/python3 "$GEN" --out "$WORK/corpus" --small "$N" --large 0 --xlsx 0 --pptx 0 >/dev/null

# The bench job (公司→集团, Acme Corporation→Globex Inc) as a rule file; items not named keep
# their defaults.
rule() {
  printf '<PropertyItem Version="1.0" ID="Word"><Item Caption="替换设置" Value="">'
  printf '<Item Caption="原文本" Value="%s"/><Item Caption="新文本" Value="%s"/></Item></PropertyItem>' "$1" "$2"
}
{ printf '<propertyitems>'; rule "公司" "集团"; rule "Acme Corporation" "Globex Inc"; printf '</propertyitems>'; } \
  >"$WORK/rules.xml"

run() {  # jobs -> seconds
  rm -rf "$WORK/out"
  local start end
  start=$(date +%s.%N)
  "$TEXTSWAP" -r "$WORK/rules.xml" -j "$1" -t 2 -d "$WORK/out" "$WORK/corpus/docx_small" >"$WORK/log" ||
    { echo "textswap failed:"; head -5 "$WORK/log"; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}

best1=999999
best2=999999
for _ in $(seq "$ROUNDS"); do
  t1=$(run 1)
  t2=$(run 2)
  best1=$(awk -v a="$t1" -v b="$best1" 'BEGIN { print (a < b ? a : b) }')
  best2=$(awk -v a="$t2" -v b="$best2" 'BEGIN { print (a < b ? a : b) }')
done
ok=$(grep -c '^\[成功\]' "$WORK/log" || true)
printf 'files: %d small .docx (%d succeeded), best of %d runs each\n' "$N" "$ok" "$ROUNDS"
awk -v a="$best1" -v b="$best2" -v n="$N" 'BEGIN {
  printf "-j 1: %.3f s (%.1f ms/file)\n", a, a * 1000 / n
  printf "-j 2: %.3f s (%.1f ms/file)\n", b, b * 1000 / n
  printf "speed-up -j 2 / -j 1: %.2fx (ideal 2.00x on 2 cores)\n", a / b
}'
