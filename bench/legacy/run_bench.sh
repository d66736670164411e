#!/usr/bin/env bash
# Legacy files through textswap (open: .doc/.xls/.ppt -> OOXML, replace, save back: a round trip
# per file on the resident LibreOffice) with -j 1 and -j 2, beside LibreOffice's own
# `soffice --headless --convert-to` of the same files, both directions, all in one run.
#   bench/legacy/run_bench.sh [path/to/textswap] [work folder]   (N=files per kind)
# The files are made once (the shared bench generator's output converted by LibreOffice) and kept
# in the work folder.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
TEXTSWAP=${1:-$HERE/../../build/bin/textswap}
WORK=${2:-$HERE/../../build/bench_legacy}
N=${N:-10}
GEN=${WB_BENCH_DIR:-$HERE/../../../shared/bench}/gen_corpus.py
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
RUN=$(mktemp -d)
trap 'rm -rf "$RUN"' EXIT

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }

# soffice with a profile of its own, the way a user would batch-convert.
lo() {  # profile convert-to outdir files...
  local profile=$1 to=$2 out=$3
  shift 3
  soffice "-env:UserInstallation=file://$profile" --headless --norestore --nologo --nodefault \
    --nolockcheck --convert-to "$to" --outdir "$out" "$@" >/dev/null 2>&1
}

if [ ! -f "$WORK/legacy/.done-$N" ]; then
  echo "making $((3 * N)) legacy files (once) in $WORK/legacy ..."
  rm -rf "$WORK/corpus" "$WORK/legacy"
  /usr/bin/python3 "$GEN" --out "$WORK/corpus" --small "$N" --large 0 --xlsx "$N" --pptx "$N" \
    >/dev/null
  mkdir -p "$WORK/legacy"
  lo "$RUN/make-profile" doc "$WORK/legacy" "$WORK"/corpus/docx_small/*.docx
  lo "$RUN/make-profile" xls "$WORK/legacy" "$WORK"/corpus/xlsx/*.xlsx
  lo "$RUN/make-profile" ppt "$WORK/legacy" "$WORK"/corpus/pptx/*.pptx
  touch "$WORK/legacy/.done-$N"
fi
FILES=$(find "$WORK/legacy" -maxdepth 1 -type f \( -name '*.doc' -o -name '*.xls' -o -name '*.ppt' \) | wc -l)

# The bench job (公司→集团, Acme Corporation→Globex Inc) for all three kinds.
rule() {  # kind find replace
  printf '<PropertyItem Version="1.0" ID="%s"><Item Caption="替换设置" Value="">' "$1"
  printf '<Item Caption="原文本" Value="%s"/><Item Caption="新文本" Value="%s"/></Item></PropertyItem>' "$2" "$3"
}
{
  printf '<propertyitems>'
  for kind in Word Excel PPT; do rule "$kind" "公司" "集团"; rule "$kind" "Acme Corporation" "Globex Inc"; done
  printf '</propertyitems>'
} >"$RUN/rules.xml"

# LibreOffice's own batch: one call per kind (one --convert-to serves one document type), on a
# fresh profile per direction like textswap's run. Its warm start, measured alone, tells how much
# of the three calls is repeated start-up.
start_only() {
  soffice "-env:UserInstallation=file://$1" --headless --norestore --nologo --nodefault \
    --nolockcheck --terminate_after_init >/dev/null 2>&1 || true
}
start=$(now)
start_only "$RUN/p-start"
first_start=$(since "$start")
start=$(now)
start_only "$RUN/p-start"
warm_start=$(since "$start")

mkdir -p "$RUN/lo-ooxml" "$RUN/lo-legacy"
start=$(now)
lo "$RUN/p-in" docx "$RUN/lo-ooxml" "$WORK"/legacy/*.doc
lo "$RUN/p-in" xlsx "$RUN/lo-ooxml" "$WORK"/legacy/*.xls
lo "$RUN/p-in" pptx "$RUN/lo-ooxml" "$WORK"/legacy/*.ppt
lo_in=$(since "$start")
start=$(now)
lo "$RUN/p-out" doc "$RUN/lo-legacy" "$RUN"/lo-ooxml/*.docx
lo "$RUN/p-out" xls "$RUN/lo-legacy" "$RUN"/lo-ooxml/*.xlsx
lo "$RUN/p-out" ppt "$RUN/lo-legacy" "$RUN"/lo-ooxml/*.pptx
lo_out=$(since "$start")
lo_made=$(find "$RUN/lo-legacy" -type f | wc -l)

runner() {  # jobs -> seconds
  rm -rf "$RUN/out"
  local start
  start=$(now)
  "$TEXTSWAP" -r "$RUN/rules.xml" -j "$1" -t 2 -d "$RUN/out" "$WORK/legacy" >"$RUN/log" 2>&1 || true
  since "$start"
}
j1=$(runner 1)
ok1=$(grep -c '^\[成功\]' "$RUN/log" || true)
j2=$(runner 2)
ok2=$(grep -c '^\[成功\]' "$RUN/log" || true)
if [ "$ok2" -lt "$FILES" ]; then grep -v '^\[成功\]' "$RUN/log" | head -5; fi

printf 'files: %d legacy (%d each .doc/.xls/.ppt)\n' "$FILES" "$N"
printf 'LibreOffice start alone: first %.2f s, warm %.2f s\n' "$first_start" "$warm_start"
awk -v i="$lo_in" -v o="$lo_out" -v w="$warm_start" -v j1="$j1" -v j2="$j2" -v n="$FILES" \
    -v ok1="$ok1" -v ok2="$ok2" -v made="$lo_made" 'BEGIN {
  # one direction of LibreOffice`s batch, its start-up counted once (two warm starts taken off)
  in1 = i - 2 * w; out1 = o - 2 * w; dir = (in1 + out1) / 2
  printf "soffice --convert-to, legacy -> OOXML: %.2f s in 3 calls (%.2f s with one start-up)\n", i, in1
  printf "soffice --convert-to, OOXML -> legacy: %.2f s in 3 calls (%.2f s with one start-up), %d files back\n", o, out1, made
  printf "textswap round trip -j 1: %.2f s (%.0f ms/file, %d succeeded)\n", j1, j1 * 1000 / n, ok1
  printf "textswap round trip -j 2: %.2f s (%.0f ms/file, %d succeeded)\n", j2, j2 * 1000 / n, ok2
  printf "ratio textswap round trip / one direction of LibreOffice (target <= 2.5): -j 1 %.2fx, -j 2 %.2fx\n", j1 / dir, j2 / dir
  printf "ratio with LibreOffice`s three start-ups kept: -j 1 %.2fx, -j 2 %.2fx\n", j1 / ((i + o) / 2), j2 / ((i + o) / 2)
}'
