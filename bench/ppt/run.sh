#!/bin/sh
# PowerPoint engine against the floor, side by side on the same generated corpus of 10-slide decks,
# then how the engine's cost grows with the number of shapes. Wall and CPU time are both shown:
# the engine syncs every saved file to disk (atomic save), the plain floor does not, so the floor
# is also run with the same sync.
#   bench/ppt/run.sh [build dir] [files]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
files=${2:-60}
shared=${WB_SHARED_DIR:-$here/../../../shared}
cmake --build "$build" --target ppt_bench -j2 >/dev/null
bench="$build/bin/ppt_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# limit.py --mode raw, timed inside one interpreter (no start-up cost); "sync" adds an fsync per
# output as the engine's save does. Prints "wall cpu".
floor() {
  /usr/bin/python3 - "$shared/bench" "$1" "$2" "$3" <<'PY'
import os, sys, time
sys.path.insert(0, sys.argv[1])
import limit
src, dst, sync = sys.argv[2], sys.argv[3], sys.argv[4] == "sync"
os.makedirs(dst, exist_ok=True)
names = sorted(f for f in os.listdir(src) if f.endswith(".pptx"))
t0, c0 = time.perf_counter(), time.process_time()
for n in names:
    out = os.path.join(dst, n)
    limit.raw_copy(os.path.join(src, n), out)
    if sync:
        fd = os.open(out, os.O_RDONLY)
        os.fsync(fd)
        os.close(fd)
print(f"{time.perf_counter() - t0:.4f} {time.process_time() - c0:.4f}")
PY
}
engine() { "$bench" run "$1" "$2" | sed 's/.*seconds=\([0-9.]*\) cpu=\([0-9.]*\).*/\1 \2/'; }

"$bench" generate "$work/corpus" "$files" 0
"$bench" run "$work/corpus" "$work/check"  # warm-up, and the replacement count
E=""; F=""; S=""
for round in 1 2 3; do
  e=$(engine "$work/corpus" "$work/e"); f=$(floor "$work/corpus" "$work/f" plain)
  s=$(floor "$work/corpus" "$work/s" sync)
  E="$E
$e"; F="$F
$f"; S="$S
$s"
done
awk -v n="$files" -v E="$E" -v F="$F" -v S="$S" '
function best(list, col,   a, i, m, v, parts) {
  m = -1; split(list, a, "\n")
  for (i in a) { if (a[i] == "") continue; split(a[i], parts, " "); v = parts[col]
    if (m < 0 || v + 0 < m) m = v + 0 }
  return m }
BEGIN {
  ew = best(E, 1); ec = best(E, 2); fw = best(F, 1); fc = best(F, 2); sw = best(S, 1); sc = best(S, 2)
  printf "10-slide decks, %d files (best of 3 rounds, side by side):\n", n
  printf "  %-22s %9s %9s %12s\n", "", "wall s", "cpu s", "wall ms/file"
  printf "  %-22s %9.3f %9.3f %12.2f\n", "engine", ew, ec, 1000 * ew / n
  printf "  %-22s %9.3f %9.3f %12.2f\n", "floor (raw)", fw, fc, 1000 * fw / n
  printf "  %-22s %9.3f %9.3f %12.2f\n", "floor (raw) + fsync", sw, sc, 1000 * sw / n
  printf "  engine / floor: wall %.2f, cpu %.2f; engine / floor+fsync: wall %.2f\n",
         ew / fw, ec / fc, ew / sw }'

# Linear in shapes: 2, 20 and 200 text shapes per slide.
echo "engine cost against shapes per slide (cpu):"
base=""
for extra in 0 18 198; do
  n=$((files / (1 + extra / 18)))
  [ "$n" -lt 3 ] && n=3
  "$bench" generate "$work/s$extra" "$n" "$extra"
  t=$(printf '%s\n' "$(engine "$work/s$extra" "$work/o$extra")" \
        "$(engine "$work/s$extra" "$work/o$extra")" | awk 'NR == 1 || $2 < c { c = $2 } END { print c }')
  awk -v t="$t" -v n="$n" -v s=$((2 + extra)) -v base="$base" 'BEGIN {
    per = 1000 * t / n
    printf "  %4d shapes/slide  %8.2f ms/file  %6.2f us/shape", s, per, 1e6 * t / n / (10 * s)
    if (base != "") printf "  (x%.1f the time for x%d the shapes)", per / base, s / 2
    printf "\n" }'
  [ -z "$base" ] && base=$(awk -v t="$t" -v n="$n" 'BEGIN { print 1000 * t / n }')
done
