#!/usr/bin/python3
"""Growth of time and memory with the size of what one edit touches, side by side in one run.

For each case of gen_bounds.py at 1x, 2x, 4x and 8x size, textswap runs (one worker) --rounds
times: the least CPU time and the peak RSS of the process. The growth factor of each doubling must stay at
or below 2.3 (linear); peak RSS is shown against the inflated XML of the grown part and against
the per-file memory budget. A last run shows a file beyond a small --max-memory failing while the
batch goes on.

    bench/bounds/run.py [path/to/textswap] [--scale S] [--factors 1,2,4,8] [--cases A,B]
                        [--rounds N]

--cases measures only the named cases (e.g. word_large_document,excel_shared_strings for memory);
the budget run comes last whatever is picked."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_bounds  # noqa: E402

LINEAR_LIMIT = 2.3


def physical_memory():
    return os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")


def measure(textswap, rules, path, out, extra=()):
    """(cpu seconds, wall seconds, peak RSS bytes, output lines) of one textswap run.

    GNU time reports the peak of the program itself; the rusage of a child forked from this
    (large) Python process would carry the parent's peak from before the exec."""
    shutil.rmtree(out, ignore_errors=True)
    stats = out + ".time"
    proc = subprocess.run(["/usr/bin/time", "-o", stats, "-f", "%e %U %S %M", textswap,
                           "-r", rules, "-j", "1", "-t", "2", "-d", out, *extra, *path],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    with open(stats) as f:
        wall, user, system, rss_kb = f.read().split()[-4:]
    return (float(user) + float(system), float(wall), int(rss_kb) * 1024,
            proc.stdout.decode("utf-8", "replace").splitlines())


def mb(n):
    return "%.1f" % (n / 1048576.0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("textswap", nargs="?", default=os.path.join(HERE, "../../build/bin/textswap"))
    ap.add_argument("--scale", type=float, default=1.0, help="size of the 1x cases")
    ap.add_argument("--factors", default="1,2,4,8")
    ap.add_argument("--cases", default="", help="comma-separated case names (default: all)")
    ap.add_argument("--rounds", type=int, default=3, help="runs of each case (the least time)")
    args = ap.parse_args()
    factors = [int(f) for f in args.factors.split(",")]
    picked = set(filter(None, args.cases.split(",")))
    budget = physical_memory() // 4
    work = tempfile.mkdtemp(prefix="bounds.")
    try:
        results = {}  # case -> [(factor, cpu, wall, rss, inflated, ok)]
        for f in factors:
            cases = gen_bounds.generate(os.path.join(work, "x%d" % f), f, args.scale)
            unknown = picked - set(cases)
            if unknown:
                sys.exit("unknown case(s): %s (known: %s)" % (", ".join(sorted(unknown)),
                                                              ", ".join(cases)))
            for name, (path, inflated) in cases.items():
                if picked and name not in picked:
                    continue
                rules = os.path.join(os.path.dirname(path), "rules.xml")
                # The least CPU and wall time of the rounds: on a shared machine what another
                # process takes only ever adds to a run.
                runs = [measure(args.textswap, rules, [path], os.path.join(work, "out"))
                        for _ in range(args.rounds)]
                cpu = min(r[0] for r in runs)
                wall = min(r[1] for r in runs)
                rss = max(r[2] for r in runs)
                lines = runs[0][3]
                ok = any(line.startswith("[成功]") for line in lines)
                results.setdefault(name, []).append((f, cpu, wall, rss, inflated, ok))
        print("per-file memory budget (one worker): %s MB (a quarter of %s MB)"
              % (mb(budget), mb(physical_memory())))
        print("%-22s %5s %9s %9s %9s %7s %10s %8s %8s %s" % (
            "case", "size", "cpu s", "wall s", "peak MB", "growth", "grown MB", "RSS/XML",
            "budget", "result"))
        worst = 0.0
        for name, rows in results.items():
            prev = None
            for f, cpu, wall, rss, inflated, ok in rows:
                growth = ""
                if prev is not None and prev[0] * 2 == f:
                    g = max(cpu, 0.01) / max(prev[1], 0.01)
                    growth = "%.2f" % g
                    if prev[1] >= 0.05:  # below that the start-up of the runner dominates
                        worst = max(worst, g)
                print("%-22s %4dx %9.3f %9.3f %9s %7s %10s %8.1f %7.1f%% %s" % (
                    name, f, cpu, wall, mb(rss), growth, mb(inflated), rss / max(inflated, 1),
                    100.0 * rss / budget, "ok" if ok else "FAILED"))
                prev = (f, cpu)
        print("worst growth per doubling: %.2f (linear: <= %.1f)%s" % (
            worst, LINEAR_LIMIT, "" if worst <= LINEAR_LIMIT else "  ** above the limit **"))

        # A small budget: the big document fails with "文件过大", the small one still succeeds.
        small = gen_bounds.generate(os.path.join(work, "budget1"), 1, args.scale * 0.1)
        big = gen_bounds.generate(os.path.join(work, "budget8"), 8, args.scale)
        small_doc, small_xml = small["word_large_document"]
        big_doc, _ = big["word_large_document"]
        limit = 16 * small_xml
        rules = os.path.join(os.path.dirname(small_doc), "rules.xml")
        _, _, rss, lines = measure(args.textswap, rules, [big_doc, small_doc],
                                   os.path.join(work, "out"), ["--max-memory", str(limit)])
        print("--max-memory %s MB, two files (8x large document, then a small one): peak %s MB"
              % (mb(limit), mb(rss)))
        for line in lines:
            print("  " + line)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
