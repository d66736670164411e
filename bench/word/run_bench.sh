#!/usr/bin/env bash
# Word engine benchmark: generates the reference corpus once, then times, side by side in one run,
# this engine (word_bench), the floor (limit.py --mode raw) and python-docx, and optionally
# LibreOffice headless; prints seconds per slice and the ratios.
#
#   bench/word/run_bench.sh [--build DIR] [--corpus DIR] [--small N] [--large N] [--jobs N]
#                           [--libreoffice]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
shared=${WB_SHARED_BENCH:-$root/../shared/bench}
build=$root/build
corpus=${TMPDIR:-/tmp}/wb-word-bench-corpus
small=200
large=20
jobs=1
lo=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    --small) small=$2; shift 2 ;;
    --large) large=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --libreoffice) lo=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
driver=$build/bin/word_bench
[[ -x $driver ]] || { echo "build word_bench first: cmake --build $build --target word_bench" >&2; exit 1; }

if [[ ! -f $corpus/.done-$small-$large ]]; then
  rm -rf "$corpus"
  /usr/bin/python3 "$shared/gen_corpus.py" --out "$corpus" --small "$small" --large "$large" \
    --xlsx 0 --pptx 0 --jobs 2 >&2
  touch "$corpus/.done-$small-$large"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Seconds from the "... N.NNs" line a tool prints on stderr.
seconds() { grep -Eo '[0-9]+\.[0-9]+s' | tail -1 | tr -d s; }

printf '%-12s %10s %10s %10s %10s %14s %14s\n' slice engine floor python-docx libreoffice \
  engine/floor python/engine
for slice in docx_small docx_large; do
  src=$corpus/corpus/$slice
  [[ -d $src ]] || src=$corpus/$slice
  [[ -d $src ]] || continue
  # Warm the page cache so the first tool does not pay for the disk.
  cat "$src"/*.docx > /dev/null
  e=$("$driver" "$src" "$out/engine-$slice" --jobs "$jobs" 2>&1 >/dev/null | seconds)
  f=$(/usr/bin/python3 "$shared/limit.py" --mode raw --jobs "$jobs" "$src" "$out/floor-$slice" 2>&1 | seconds)
  p=$(/usr/bin/python3 "$shared/py_docx_replace.py" "$src" "$out/py-$slice" 2>&1 | seconds)
  l=-
  if [[ $lo == 1 ]]; then
    l=$(/usr/bin/python3 "$shared/lo_replace.py" "$src" "$out/lo-$slice" 2>&1 |
      grep -Eo '"work_s": *[0-9.]+' | grep -Eo '[0-9.]+$' || echo -)
  fi
  printf '%-12s %10s %10s %10s %10s %14s %14s\n' "$slice" "$e" "$f" "$p" "$l" \
    "$(awk -v a="$e" -v b="$f" 'BEGIN{printf "%.2f", a/b}')" \
    "$(awk -v a="$p" -v b="$e" 'BEGIN{printf "%.1f", a/b}')"
  [[ $l != - ]] && echo "  libreoffice/engine: $(awk -v a="$l" -v b="$e" 'BEGIN{printf "%.1f", a/b}')"
  if [[ -f $shared/check.py ]]; then
    /usr/bin/python3 "$shared/check.py" "$out/engine-$slice" 2>&1 | tail -1 | sed "s/^/  needles left by engine: /"
  fi
done
