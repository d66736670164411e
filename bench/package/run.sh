#!/usr/bin/env bash
# Output sizes of the package layer, printed beside the times of the same run:
#   1. the text parts (the ones a replacement rewrites) of each corpus slice compressed with zlib 1 and 6 and libdeflate 4 to 9
#      (bytes and milliseconds: how the level of rewritten parts is chosen);
#   2. textswap -j 1 over each slice (best of --rounds runs): seconds, inputs against outputs,
#      and the parts it rewrote against what zlib level 6 would make of them. With --baseline
#      another textswap (an older build) runs the same job alternately, for the speed ratio.
#
#   bench/package/run.sh [--build DIR] [--corpus DIR] [--baseline TEXTSWAP] [--rounds N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
shared=${WB_SHARED_BENCH:-$root/../shared/bench}
build=$root/build
corpus=
baseline=
rounds=3
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    --baseline) baseline=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
corpus=${corpus:-$build/bench-corpus}
driver=$build/bin/package_bench
textswap=$build/bin/textswap
for exe in "$driver" "$textswap"; do
  [[ -x $exe ]] || { echo "build first: cmake --build $build --target package_bench textswap" >&2; exit 1; }
done

# The shared generator's corpus (no .pptx: those need LibreOffice and minutes).
if [[ ! -f $corpus/.done ]]; then
  rm -rf "$corpus"
  /usr/bin/python3 "$shared/gen_corpus.py" --out "$corpus" --small 200 --large 20 --xlsx 100 \
    --pptx 0 --jobs 2 >&2
  touch "$corpus/.done"
fi
slices=()
for s in docx_small docx_large xlsx pptx; do
  for d in "$corpus/corpus/$s" "$corpus/$s"; do
    if [[ -d $d ]] && compgen -G "$d/*.*x" >/dev/null; then slices+=("$d"); break; fi
  done
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The bench job (公司→集团, Acme Corporation→Globex Inc) for all three kinds.
rule() {
  printf '<PropertyItem Version="1.0" ID="%s"><Item Caption="替换设置" Value="">' "$1"
  printf '<Item Caption="原文本" Value="%s"/><Item Caption="新文本" Value="%s"/></Item></PropertyItem>' "$2" "$3"
}
{
  printf '<propertyitems>'
  for kind in Word Excel PPT; do rule $kind "公司" "集团"; rule $kind "Acme Corporation" "Globex Inc"; done
  printf '</propertyitems>'
} >"$work/rules.xml"

echo "== deflate of the text parts, best of 3 =="
"$driver" levels "${slices[@]}"

run() {  # textswap slice out -> seconds
  rm -rf "$3"
  local start end
  start=$(date +%s.%N)
  "$1" -r "$work/rules.xml" -j 1 -t 2 -d "$3" "$2" >"$work/log" ||
    { echo "textswap failed:" >&2; head -5 "$work/log" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b ? a : b) }'; }

echo
echo "== textswap -j 1 -t 2, best of $rounds =="
for src in "${slices[@]}"; do
  name=$(basename "$src")
  cat "$src"/* >/dev/null  # warm the page cache
  t=
  b=
  for _ in $(seq "$rounds"); do
    t=$(best "$(run "$textswap" "$src" "$work/out")" "$t")
    if [[ -n $baseline ]]; then b=$(best "$(run "$baseline" "$src" "$work/base")" "$b"); fi
  done
  printf '%-12s this build %7.3f s  ' "$name" "$t"
  "$driver" sizes "$src" "$work/out"
  if [[ -n $baseline ]]; then
    printf '%-12s baseline   %7.3f s  ' "$name" "$b"
    "$driver" sizes "$src" "$work/base"
    awk -v a="$t" -v b="$b" -v n="$name" 'BEGIN { printf "%-12s time this/baseline %.2f\n", n, a / b }'
  fi
done
