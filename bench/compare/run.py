#!/usr/bin/python3
"""The runner against its floors and the Python libraries, side by side in one run.

For each slice of the shared bench corpus (generated once into the build folder) every tool does
the same job (公司→集团, Acme Corporation→Globex Inc) in turn, round after round, so that a busy
machine slows all of them alike; the figures are medians over the rounds:

  floor          the shared floor (limit.py --mode raw): text parts inflated, bytes replaced,
                 deflated at zlib level 6, every other entry copied raw
  floor l1+sync  the same at zlib level 1 with one fdatasync per file (floor.py --level 1 --fsync):
                 the cheapest honest floor for what the runner does
  floor l6+sync  the same at zlib level 6 (floor.py --level 6 --fsync): the floor for outputs as
                 small as zlib 6 makes them, which the runner's outputs must be
  textswap -j1   the runner, one worker; -j2 two workers
  window         the program's window (batch_bench --slice, offscreen), saving into a folder: its
                 wall time is the batch's own, from the answer to the save dialog to the end
                 message (the program's start-up and the two dialogs left out); its CPU time is
                 the whole process's
  python         python-docx (.docx) or openpyxl (.xlsx), as a user writes them
  baseline -j1   with --baseline, another textswap (an older build) on the same job

Each tool is one process, timed whole: wall seconds, CPU seconds (user+sys, the process and its
children) and peak RSS, with the ratios against both floors in wall and in CPU time (on a busy
machine the CPU ratios are the steadier ones). Then the output sizes: every tool's outputs against the inputs, and the
parts the runner rewrote against what zlib level 6 makes of the same bytes.

  bench/compare/run.py [--build DIR] [--corpus DIR] [--rounds N] [--slices a,b] [--no-python]
                       [--baseline TEXTSWAP] [--outputs DIR]

--outputs puts the work folder (every tool's outputs) in DIR, e.g. /dev/shm to time the programs
without the disk: on a file system that has just deleted many files, creating one can cost more
than a small document's whole processing, and that cost moves from run to run.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def _shared_bench():
    """../shared/bench beside the checkout (or beside a folder that holds checkouts)."""
    here = ROOT
    while True:
        candidate = os.path.join(os.path.dirname(here), "shared", "bench")
        if os.path.isdir(candidate) or os.path.dirname(here) == here:
            return candidate
        here = os.path.dirname(here)


SHARED = os.environ.get("WB_SHARED_BENCH") or _shared_bench()
PY = "/usr/bin/python3"  # Debian's: it sees python3-docx and python3-openpyxl
SLICES = ["docx_small", "docx_large", "xlsx", "pptx"]
PAIRS = [("公司", "集团"), ("Acme Corporation", "Globex Inc")]


def rules_file(path):
    items = "".join(
        f'<PropertyItem Version="1.0" ID="{kind}"><Item Caption="替换设置" Value="">'
        f'<Item Caption="原文本" Value="{a}"/><Item Caption="新文本" Value="{b}"/></Item>'
        f"</PropertyItem>" for kind in ("Word", "Excel", "PPT") for a, b in PAIRS)
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"<propertyitems>{items}</propertyitems>")


def ensure_corpus(corpus):
    """Generates the corpus once; a folder without the mark is left alone (still being made)."""
    if os.path.exists(os.path.join(corpus, ".done")):
        return
    if os.path.exists(corpus):
        sys.exit(f"{corpus} is incomplete (no .done): let its generator finish, or remove it")
    part = corpus + ".part"
    shutil.rmtree(part, ignore_errors=True)
    subprocess.run([PY, os.path.join(SHARED, "gen_corpus.py"), "--out", part, "--small", "200",
                    "--large", "20", "--xlsx", "100", "--pptx", "50", "--jobs", "2"], check=True,
                   stdout=sys.stderr)
    open(os.path.join(part, ".done"), "w").close()
    os.rename(part, corpus)


def slice_dir(corpus, name):
    for d in (os.path.join(corpus, "corpus", name), os.path.join(corpus, name)):
        if os.path.isdir(d) and packages(d):
            return d
    return None


def timed(cmd):
    """Runs cmd to its end: (wall s, cpu s of it and its children, peak RSS MB, exit code)."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if proc.returncode != 0:
        sys.exit(f"failed ({proc.returncode}): {' '.join(cmd)}\n{err[-2000:]}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def tools(args, kind, rules):
    textswap = os.path.join(args.build, "bin", "textswap")
    out = [
        ("floor", lambda i, o: [PY, os.path.join(SHARED, "limit.py"), "--mode", "raw", i, o]),
        ("floor l1+sync", lambda i, o: [PY, os.path.join(SHARED, "floor.py"), "--level", "1",
                                        "--fsync", i, o]),
        ("floor l6+sync", lambda i, o: [PY, os.path.join(SHARED, "floor.py"), "--level", "6",
                                        "--fsync", i, o]),
        ("textswap -j1", lambda i, o: [textswap, "-r", rules, "-j", "1", "-t", "2", "-d", o, i]),
        ("textswap -j2", lambda i, o: [textswap, "-r", rules, "-j", "2", "-t", "2", "-d", o, i]),
    ]
    window = os.path.join(args.build, "bin", "batch_bench")
    if os.access(window, os.X_OK):
        out.append(("window", lambda i, o: [window, "--slice", i, o, o + ".seconds"]))
    if args.baseline:
        out.append(("baseline -j1", lambda i, o: [args.baseline, "-r", rules, "-j", "1", "-t", "2",
                                                  "-d", o, i]))
    script = {"docx": "py_docx_replace.py", "xlsx": "py_xlsx_replace.py"}.get(kind)
    if script and not args.no_python:
        name = "python-docx" if kind == "docx" else "openpyxl"
        out.append((name, lambda i, o: [PY, os.path.join(SHARED, script), i, o]))
    return out


def packages(folder):
    return sorted(f for f in os.listdir(folder) if f.endswith((".docx", ".xlsx", ".pptx")))


def total_size(folder):
    return sum(os.path.getsize(os.path.join(folder, f)) for f in packages(folder))


def rewritten_sizes(src, out):
    """(bytes of the entries the runner wrote anew, zlib level 6 of the same inflated bytes)."""
    z6 = written = 0
    for name in packages(out):
        with zipfile.ZipFile(os.path.join(src, name)) as a, zipfile.ZipFile(
                os.path.join(out, name)) as b:
            before = {i.filename: (i.CRC, i.compress_size) for i in a.infolist()}
            for info in b.infolist():
                if info.compress_type != zipfile.ZIP_DEFLATED:
                    continue
                if before.get(info.filename) == (info.CRC, info.compress_size):
                    continue  # copied raw
                co = zlib.compressobj(6, zlib.DEFLATED, -15)
                data = b.read(info)
                z6 += len(co.compress(data) + co.flush())
                written += info.compress_size
    return written, z6


def pct(a, b):
    return f"{100.0 * (a / b - 1.0):+.1f}%" if b else "-"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--corpus")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--slices", default=",".join(SLICES))
    ap.add_argument("--no-python", action="store_true", help="leave python-docx/openpyxl out")
    ap.add_argument("--baseline", help="another textswap to time beside this build's")
    ap.add_argument("--outputs", help="the folder to write the outputs in (default: the system's)")
    args = ap.parse_args()
    corpus = args.corpus or os.path.join(args.build, "bench-corpus")
    if not os.access(os.path.join(args.build, "bin", "textswap"), os.X_OK):
        sys.exit(f"build first: cmake --build {args.build} --target textswap")
    ensure_corpus(corpus)
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")  # the window tool

    work = tempfile.mkdtemp(prefix="wb-compare-", dir=args.outputs)
    try:
        rules = os.path.join(work, "rules.xml")
        rules_file(rules)
        print(f"load average at start: {open('/proc/loadavg').read().split()[:3]}, "
              f"{os.cpu_count()} cores, median of {args.rounds} rounds, tools taking turns")
        for name in args.slices.split(","):
            src = slice_dir(corpus, name)
            if src is None:
                print(f"\n{name}: not in {corpus}")
                continue
            files = packages(src)
            kind = files[0].rsplit(".", 1)[-1]
            for f in files:  # page cache warm for the first tool too
                with open(os.path.join(src, f), "rb") as fh:
                    fh.read()
            runs = tools(args, kind, rules)
            times = {t: [] for t, _ in runs}
            for _ in range(args.rounds):
                for tool, cmd in runs:
                    out = os.path.join(work, tool.replace(" ", "_"))
                    shutil.rmtree(out, ignore_errors=True)
                    wall, cpu, rss = timed(cmd(src, out))
                    if os.path.exists(out + ".seconds"):  # the tool timed its own work
                        with open(out + ".seconds") as f:
                            wall = float(f.read())
                        os.remove(out + ".seconds")
                    times[tool].append((wall, cpu, rss))
            in_bytes = total_size(src)
            print(f"\n== {name}: {len(files)} files, {in_bytes / 1e6:.2f} MB; "
                  f"load average {open('/proc/loadavg').read().split()[0]}")
            print(f"{'':<14} {'':>7} {'':>7} {'wall against':>25} {'cpu against':>25}")
            print(f"{'tool':<14} {'wall s':>7} {'cpu s':>7} {'floor':>7} {'l1sync':>8} {'l6sync':>8} "
                  f"{'floor':>7} {'l1sync':>8} {'l6sync':>8} {'RSS MB':>7} {'out MB':>8} {'out/in':>7}")
            med = {t: [statistics.median(x[k] for x in v) for k in range(3)]
                   for t, v in times.items()}
            floor, l1, l6 = med["floor"], med["floor l1+sync"], med["floor l6+sync"]
            for tool, _ in runs:
                wall, cpu, rss = med[tool]
                out_bytes = total_size(os.path.join(work, tool.replace(" ", "_")))
                print(f"{tool:<14} {wall:7.2f} {cpu:7.2f} {wall / floor[0]:7.2f} {wall / l1[0]:8.2f} "
                      f"{wall / l6[0]:8.2f} {cpu / floor[1]:7.2f} {cpu / l1[1]:8.2f} "
                      f"{cpu / l6[1]:8.2f} {rss:7.0f} {out_bytes / 1e6:8.2f} "
                      f"{pct(out_bytes, in_bytes):>7}")
            j1, j2 = med["textswap -j1"][0], med["textswap -j2"][0]
            line = f"-j2 speed-up {j1 / j2:.2f}x (wall)"
            if "window" in med:
                line += f"; window / textswap -j2 {med['window'][0] / j2:.2f}x (wall)"
            if "baseline -j1" in med:
                line += f"; textswap -j1 / baseline -j1 {j1 / med['baseline -j1'][0]:.2f}x"
            for tool in ("python-docx", "openpyxl"):
                if tool in med:
                    line += f"; {tool} / textswap -j1 {med[tool][0] / j1:.1f}x"
            print(line)
            ours = os.path.join(work, "textswap_-j1")
            written, z6 = rewritten_sizes(src, ours)
            out_bytes = total_size(ours)
            print(f"sizes: rewritten parts {written / 1e6:.2f} MB, zlib 6 of them {z6 / 1e6:.2f} MB "
                  f"({pct(written, z6)}); outputs {pct(out_bytes, in_bytes)} against the inputs, "
                  f"{pct(out_bytes, out_bytes - written + z6)} against the same outputs at zlib 6")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
