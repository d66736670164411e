#!/usr/bin/python3
"""Excel engine benchmark, side by side in one run.

1. Generates the reference .xlsx corpus (3 sheets x 2,000 rows x 8 columns, shared strings) with
   the shared generator, then times on the same files: this engine (excel_bench: the per-file
   run with the two rules 公司->集团 and Acme Corporation->Globex Inc), the floor (limit.py --mode
   raw: byte replace in the text parts, re-deflate, raw copy of the rest) and openpyxl
   (py_xlsx_replace.py). Prints per-file times and the ratios, and checks that the engine's
   outputs hold no needle any more.
2. Growth: workbooks of the same make with 1x, 2x, 4x and 8x the rows, timed with the engine;
   prints the time per 1,000 cells, which stays flat when the cost is linear.

usage: run_bench.py [--build BUILD_DIR] [--files N] [--keep]
"""
import argparse
import io
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SHARED = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "bench"))
PY = "/usr/bin/python3"


def timed(cmd, **kw):
    t0 = time.perf_counter()
    res = subprocess.run(cmd, capture_output=True, text=True, **kw)
    dt = time.perf_counter() - t0
    if res.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(cmd), res.stdout, res.stderr))
    return dt, res.stdout + res.stderr


def reported_seconds(text, fallback):
    m = re.search(r"([0-9.]+)s\s*$", text.strip())
    return float(m.group(1)) if m else fallback


def gen_rows_workbook(path, rows, seed):
    """One workbook like the shared generator's, with `rows` rows per sheet."""
    sys.path.insert(0, SHARED)
    import gen_corpus  # noqa: E402
    import openpyxl
    rng = random.Random(seed)
    wb = openpyxl.Workbook(write_only=True)
    for s in range(3):
        ws = wb.create_sheet(f"Sheet{s + 1}")
        ws.append(["编号", "客户名称", "说明", "备注", "数量", "单价", "金额", "比率"])
        for r in range(1, rows):
            row = [f"ID-{seed:05d}-{s}-{r:05d}"]
            for c in range(1, 4):
                v, _ = gen_corpus.make_para_text(rng, rng.randint(1, 6) if c < 3 else rng.randint(1, 3))
                row.append(v.rstrip("。 "))
            q = rng.randint(1, 500)
            price = round(rng.uniform(1, 1000), 2)
            row += [q, price, round(q * price, 2), round(rng.random(), 4)]
            ws.append(row)
    buf = io.BytesIO()
    wb.save(buf)
    with open(path, "wb") as f:
        f.write(gen_corpus.normalize_zip(gen_corpus.inline_to_shared(buf.getvalue())))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"))
    ap.add_argument("--files", type=int, default=20)
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()
    engine = os.path.join(os.path.abspath(a.build), "bin", "excel_bench")
    if not os.path.exists(engine):
        sys.exit("excel_bench not built in %s (cmake --build %s --target excel_bench)" % (a.build, a.build))

    work = tempfile.mkdtemp(prefix="wb-excel-bench-")
    try:
        corpus = os.path.join(work, "corpus")
        print("generating %d workbooks (3 sheets x 2,000 rows x 8 columns) ..." % a.files, flush=True)
        timed([PY, os.path.join(SHARED, "gen_corpus.py"), "--out", corpus, "--small", "0", "--large", "0",
               "--xlsx", str(a.files), "--pptx", "0", "--jobs", "2"])
        src = os.path.join(corpus, "xlsx")
        n = len([f for f in os.listdir(src) if f.endswith(".xlsx")])

        # Warm the page cache and the program once, then time the three side by side.
        timed([engine, src, os.path.join(work, "warm")])
        results = {}
        for rnd in range(2):  # two rounds, best of each: the machine is shared and noisy
            dt, out = timed([engine, src, os.path.join(work, "engine")])
            results.setdefault("engine", []).append(reported_seconds(out, dt))
            dt, out = timed([PY, os.path.join(SHARED, "limit.py"), "--mode", "raw", src, os.path.join(work, "floor")])
            results.setdefault("floor", []).append(reported_seconds(out, dt))
            if rnd == 0:
                dt, out = timed([PY, os.path.join(SHARED, "py_xlsx_replace.py"), src, os.path.join(work, "openpyxl")])
                results.setdefault("openpyxl", []).append(reported_seconds(out, dt))
        best = {k: min(v) for k, v in results.items()}
        _, check = timed([PY, os.path.join(SHARED, "check.py"), "--json", os.path.join(work, "engine")])

        print("\n.xlsx, %d files, 3 sheets x 2,000 rows x 8 columns each (best of rounds)" % n)
        print("%-10s %10s %12s" % ("tool", "total s", "ms per file"))
        for k in ("engine", "floor", "openpyxl"):
            print("%-10s %10.3f %12.1f" % (k, best[k], 1000 * best[k] / n))
        print("engine / floor     = %.2f  (target <= 2, aim 1.5)" % (best["engine"] / best["floor"]))
        print("openpyxl / engine  = %.1f" % (best["openpyxl"] / best["engine"]))
        print("needles left in the engine's outputs: %s" % check.strip().replace("\n", " ")[:300])

        print("\ngrowth with the number of cells (engine only)")
        print("%-8s %10s %10s %14s %8s" % ("rows", "cells", "ms", "ms/1000 cells", "ratio"))
        base = None
        for mult in (1, 2, 4, 8):
            rows = 500 * mult
            d = os.path.join(work, "growth%d" % mult)
            os.makedirs(d)
            gen_rows_workbook(os.path.join(d, "book.xlsx"), rows, 7)
            # Best of three runs of two passes each: the machine is shared and noisy.
            t = min(reported_seconds(o, dt) for dt, o in
                    (timed([engine, d, d + "-out", "2"]) for _ in range(3)))
            cells = 3 * rows * 8
            per = 1000 * t / cells * 1000
            base = base or per
            print("%-8d %10d %10.1f %14.3f %8.2f" % (rows, cells, 1000 * t, per, per / base))
    finally:
        if a.keep:
            print("kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
