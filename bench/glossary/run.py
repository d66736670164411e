#!/usr/bin/python3
"""Rule lists of 1, 10, 100 and 1,000 plain-text rules, per kind, on the same files.

A glossary is the common long list: terms replaced one for one. A list starts with the bench
job's rules (公司→集团, then Acme Corporation→Globex Inc; one rule is the first alone) and is
filled up with terms that do not occur in the files (so lists of 2 or more rules make the same
changes, and the time shows what the length of the list costs). With --hits K, K of the filler
terms are words that do occur in the files (the most frequent ones), each replaced by a mark of
its own, as a real terminology list finds many of its terms. The files are the first --files of each slice of the shared bench corpus
(generated once into the build folder, see bench/compare/run.py). Lengths take turns within each
round; medians of the rounds; wall and CPU seconds of textswap -j 1, and the cost against one rule.
"changes" is how many replacements the list makes in the files (Excel: cells changed), counted by
an untimed preview (--dry-run -v, a line per replacement); with --hits a long list makes many more
changes than one rule, and "cpu / 1k changes" shows what each costs.

  bench/glossary/run.py [--build DIR] [--corpus DIR] [--files N] [--rounds N] [--sizes 1,10,...]
                        [--hits K]
"""
import argparse
import collections
import importlib.util
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# bench/compare/run.py: the corpus, its slices and the timing of one process
_spec = importlib.util.spec_from_file_location("compare", os.path.join(ROOT, "bench", "compare",
                                                                       "run.py"))
compare = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(compare)

KINDS = {"docx_small": "Word", "docx_large": "Word", "xlsx": "Excel", "pptx": "PPT"}
JOB = [("公司", "集团"), ("Acme Corporation", "Globex Inc")]


def glossary(n, hits=()):
    """The bench job first, then words of the files, then terms that never occur in the corpus."""
    pairs = list(JOB[:n])
    for i, word in enumerate(hits):
        if len(pairs) >= n:
            break
        pairs.append((word, f"〔{i:04d}〕"))
    k = 0
    while len(pairs) < n:
        pairs.append((f"术语{k:04d}号条目", f"Term-{k:04d} entry"))
        k += 1
    return pairs


def words_of(files, count):
    """The `count` most frequent words (Latin of 4 letters or more, Chinese pairs) of the files'
    text parts."""
    words = collections.Counter()
    for path in files:
        with zipfile.ZipFile(path) as z:
            for name in z.namelist():
                if re.match(r"(word/document|xl/sharedStrings|ppt/slides/slide\d+)\.xml$", name):
                    text = re.sub(r"<[^>]*>", " ", z.read(name).decode("utf-8", "replace"))
                    words.update(re.findall(r"[A-Za-z]{4,}|[\u4e00-\u9fff]{2}", text))
    job = " ".join(a for a, _ in JOB)
    return [w for w, _ in words.most_common() if w not in job][:count]


def count_changes(cmd):
    """The replacements a preview lists: its lines other than the per-file "[预览]" lines."""
    out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return sum(1 for line in out.decode("utf-8", "replace").splitlines()
               if line and not line.startswith("["))


def rules_file(path, kind, pairs):
    items = "".join(
        f'<PropertyItem Version="1.0" ID="{kind}"><Item Caption="替换设置" Value="">'
        f'<Item Caption="原文本" Value="{a}"/><Item Caption="新文本" Value="{b}"/></Item>'
        f"</PropertyItem>" for a, b in pairs)
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"<propertyitems>{items}</propertyitems>")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--corpus")
    ap.add_argument("--files", type=int, default=10)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--sizes", default="1,10,100,1000")
    ap.add_argument("--slices", default=",".join(KINDS))
    ap.add_argument("--hits", type=int, default=0)
    args = ap.parse_args()
    textswap = os.path.join(args.build, "bin", "textswap")
    if not os.access(textswap, os.X_OK):
        sys.exit(f"build first: cmake --build {args.build} --target textswap")
    corpus = args.corpus or os.path.join(args.build, "bench-corpus")
    compare.ensure_corpus(corpus)
    sizes = [int(s) for s in args.sizes.split(",")]

    work = tempfile.mkdtemp(prefix="wb-glossary-")
    try:
        print(f"load average at start: {open('/proc/loadavg').read().split()[:3]}, "
              f"textswap -j 1, median of {args.rounds} rounds, lengths taking turns, "
              f"{args.hits} terms that occur")
        print(f"{'slice':<12} {'files':>5} {'rules':>6} {'wall s':>8} {'cpu s':>8} "
              f"{'cpu / 1 rule':>12} {'changes':>9} {'cpu / 1k changes':>16}")
        for name in args.slices.split(","):
            src = compare.slice_dir(corpus, name)
            if src is None:
                print(f"{name:<12} not in {corpus}")
                continue
            files = os.path.join(work, name)
            os.makedirs(files)
            for f in compare.packages(src)[:args.files]:
                shutil.copy(os.path.join(src, f), files)
            hits = words_of([os.path.join(files, f) for f in os.listdir(files)], args.hits)
            lists = {}
            for n in sizes:
                lists[n] = os.path.join(work, f"{name}-{n}.xml")
                rules_file(lists[n], KINDS[name], glossary(n, hits))
            times = {n: [] for n in sizes}
            for _ in range(args.rounds):
                for n in sizes:
                    out = os.path.join(work, "out")
                    shutil.rmtree(out, ignore_errors=True)
                    times[n].append(compare.timed(
                        [textswap, "-r", lists[n], "-j", "1", "-t", "2", "-d", out, files]))
            one = statistics.median(t[1] for t in times[sizes[0]])
            for n in sizes:
                wall = statistics.median(t[0] for t in times[n])
                cpu = statistics.median(t[1] for t in times[n])
                changes = count_changes([textswap, "-r", lists[n], "-j", "1", "--dry-run", "-v",
                                         files])
                per = f"{cpu / changes * 1000:16.3f}" if changes else f"{'-':>16}"
                print(f"{name:<12} {len(os.listdir(files)):>5} {n:>6} {wall:8.2f} {cpu:8.2f} "
                      f"{cpu / one:11.1f}x {changes:>9} {per}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
