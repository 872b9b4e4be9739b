#!/usr/bin/env python3
"""Python baselines beside Brightfold's own figures, measured in one run.

The machines these run on are shared and noisy, so every figure is a ratio to
its baseline taken in the same run: the programs alternate (Python, then
Brightfold, then the optional earlier build, each round starting one further
on), each in a fresh process, and the medians are compared. The first run
inside a process is reported apart as "cold" (fresh allocator, untouched
pages); the others are "warm".

    bench/baselines.py csv [--bench build/bench/bench_csv] [--before OTHER_BENCH_CSV]
    bench/baselines.py engine [--bench build/bench/bench_engine] [--before OTHER_BENCH_ENGINE]
    bench/baselines.py document [--bench build/bench/bench_document] [--before OTHER_BENCH_DOCUMENT]

csv: Python's csv module (bytes decoded as UTF-8, then csv.reader, rows kept
in a list) against parseCsv (rows kept) and the row visitor (rows read and
dropped), on bench_csv's generated export and on a second export written by
Python's csv.writer with every field quoted.

engine: the timeline, the yearly totals, the sampled chart and the goal
projection at 1,000, 10,000 and 100,000 incomes, each as a ratio to a
std::sort of the start times of the same rate periods (measured in the same
process), and after / before when an earlier bench_engine is given. Both the
figures and the sort take their input in sixteen orders in turn below 100,000
incomes (one at 100,000, which is beyond the caches already), so that neither
runs on input the processor's branch predictor has learnt (see
bench/engine.bench.cpp). The processes alternate; each figure is the median
of the rounds.

document: Python's json module (json.loads of the file's text; json.dumps of
what it read with the file's two-space indent) against the document load
(text to document) and the document's text, on bench_document's generated
file of about 16 MB; and the durable save (text, then temporary file, fsync,
rename, fsync of the folder) against the floor of durably writing the same
bytes, both measured in the same process, alternating. The document's text is
the first one after the load (every record's stored object built from the
file's parse, every record written afresh); the durable save
comes after it, as every save after the first does, and so does the save
after an edit (one income and one payment changed).
"""

import argparse
import csv
import io
import json
import math
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


def python_csv_worker(path, runs):
    with open(path, "rb") as f:
        data = f.read()
    for run in range(runs):
        start = time.perf_counter()
        text = data.decode("utf-8", "replace")
        if text.startswith("\ufeff"):
            text = text[1:]
        rows = list(csv.reader(io.StringIO(text, newline="")))
        ms = (time.perf_counter() - start) * 1000
        print(json.dumps({"run": run, "parse_ms": ms, "rows": len(rows)}), flush=True)
        del rows, text


def python_json_worker(path, runs):
    with open(path, "rb") as f:
        data = f.read()
    for run in range(runs):
        start = time.perf_counter()
        value = json.loads(data.decode("utf-8"))
        load_ms = (time.perf_counter() - start) * 1000
        start = time.perf_counter()
        text = json.dumps(value, indent=2, ensure_ascii=False) + "\n"
        text_ms = (time.perf_counter() - start) * 1000
        print(json.dumps({"run": run, "load_ms": load_ms, "text_ms": text_ms, "bytes": len(text)}),
              flush=True)
        del value, text


def quoted_export(path, target_bytes):
    """A payment processor's export: every field quoted, some with commas,
    doubled quotes and line breaks, LF line ends."""
    rng = random.Random(99)
    words = ["Pro plan", "Team plan", "Setup fee", "Consulting, March", 'The "Big" client',
             "Refund\nrequested", "Zürich GmbH", "日本の顧客"]
    out = io.StringIO(newline="")
    writer = csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator="\n")
    writer.writerow(["id", "Created (UTC)", "Amount", "Currency", "Description", "Customer Email"])
    size = 0
    row = 0
    while size < target_bytes:
        fields = [f"ch_{rng.getrandbits(48):012x}",
                  f"2025-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d} {rng.randint(0, 23):02d}:00:00",
                  f"{rng.randint(100, 999999) / 100:.2f}", "usd", rng.choice(words),
                  f"customer{row}@example.com"]
        writer.writerow(fields)
        row += 1
        if row % 4096 == 0:
            size = out.tell()
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(out.getvalue())


def in_turns(steps, rounds):
    """Runs each step once per round, each round starting one step further on,
    so that every program follows every other as often: a process's first
    touches of memory cost more right after one that used a lot of it."""
    for r in range(rounds):
        for k in range(len(steps)):
            steps[(r + k) % len(steps)]()


def run_lines(cmd):
    done = subprocess.run(cmd, check=True, capture_output=True, text=True)
    return [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]


def median_or_none(values):
    return statistics.median(values) if values else None


def summarise(name, samples, keys):
    """samples: list of run records; returns {key: {cold, warm}} medians."""
    out = {}
    for key in keys:
        cold = [s[key] for s in samples if s["run"] == 0 and key in s]
        warm = [s[key] for s in samples if s["run"] > 0 and key in s]
        out[key] = {"cold": median_or_none(cold), "warm": median_or_none(warm)}
    return out


def csv_command(args):
    bench = args.bench
    before = args.before
    with tempfile.TemporaryDirectory() as tmp:
        texts = {"bank export": os.path.join(tmp, "bank.csv"),
                 "quoted export": os.path.join(tmp, "quoted.csv")}
        subprocess.run([bench, "--write-text=" + texts["bank export"]], check=True)
        quoted_export(texts["quoted export"], os.path.getsize(texts["bank export"]))
        for label, path in texts.items():
            if args.only and not label.startswith(args.only):
                continue
            size_mb = os.path.getsize(path) / 1e6
            python, after, earlier = [], [], []
            steps = [lambda: python.extend(run_lines([sys.executable, __file__, "python-csv-worker",
                                                      path, str(args.runs)])),
                     lambda: after.extend(run_lines([bench, "--time-file=" + path,
                                                     "--runs=" + str(args.runs)]))]
            if before:
                steps.append(lambda: earlier.extend(run_lines([before, "--time-file=" + path,
                                                               "--runs=" + str(args.runs)])))
            in_turns(steps, args.rounds)
            py = summarise("python", python, ["parse_ms"])["parse_ms"]
            bf = summarise("brightfold", after, ["parse_ms", "visit_ms"])
            print(f"\n{label}: {size_mb:.1f} MB, {python[0]['rows']} rows "
                  f"({args.rounds} alternating rounds x {args.runs} runs, medians)")
            print(f"  {'':28}{'cold ms':>10}{'warm ms':>10}{'cold x':>9}{'warm x':>9}")

            def line(title, fig):
                cold = py["cold"] / fig["cold"] if fig["cold"] else float("nan")
                warm = py["warm"] / fig["warm"] if fig["warm"] else float("nan")
                print(f"  {title:28}{fig['cold']:10.1f}{fig['warm']:10.1f}{cold:9.2f}{warm:9.2f}")

            line("Python csv (baseline)", py)
            line("parseCsv, rows kept", bf["parse_ms"])
            line("forEachCsvRow, visited", bf["visit_ms"])
            if earlier:
                old = summarise("before", earlier, ["parse_ms"])["parse_ms"]
                line("parseCsv before", old)
                print(f"  parseCsv after / before: cold {old['cold'] / bf['parse_ms']['cold']:.2f}x, "
                      f"warm {old['warm'] / bf['parse_ms']['warm']:.2f}x faster")


ENGINE_FIGURES = ["MrrTimeline", "MrrTimelineSampled", "YearlyTotals", "GoalProjectionFromIncomes"]


def engine_run(binary, min_time):
    names = "|".join(["SortRatePeriods"] + ENGINE_FIGURES)
    done = subprocess.run([binary, f"--benchmark_filter=^({names})/[0-9]+$",
                           f"--benchmark_min_time={min_time}", "--benchmark_format=json"],
                          check=True, capture_output=True, text=True)
    out = {}
    for b in json.loads(done.stdout)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue  # the fitted growth rows
        name, size = b["name"].split("/")[:2]
        out[(name, int(size))] = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[b["time_unit"]]
    return out


def engine_command(args):
    after, before = [], []
    steps = [lambda: after.append(engine_run(args.bench, args.min_time))]
    if args.before:
        steps.append(lambda: before.append(engine_run(args.before, args.min_time)))
    in_turns(steps, args.rounds)

    def med(runs, key):
        return statistics.median(r[key] for r in runs)

    sizes = sorted({size for (_, size) in after[0]})
    print(f"engine, {args.rounds} alternating rounds, medians (ms); x = figure / sort of its rate periods")
    header = f"  {'':28}" + "".join(f"{n:>22}" for n in sizes)
    print(header)
    for name in ["SortRatePeriods"] + ENGINE_FIGURES:
        cells = ""
        for n in sizes:
            ms = med(after, (name, n))
            ratio = ms / med(after, ("SortRatePeriods", n))
            cells += f"{ms:12.3f} ms {ratio:5.2f}x"
        print(f"  {name:28}{cells}")
    if before:
        print("  before (same rounds):")
        for name in ["SortRatePeriods"] + ENGINE_FIGURES:
            cells = ""
            for n in sizes:
                ms = med(before, (name, n))
                ratio = ms / med(before, ("SortRatePeriods", n))
                speedup = ms / med(after, (name, n))
                cells += f"{ms:10.3f} {ratio:5.2f}x {speedup:4.1f}^"
            print(f"  {name:28}{cells}")
        print("  (^ = before / after)")
    # Growth: time per income from 1,000 to 100,000 against n log n.
    lo, hi = sizes[0], sizes[-1]
    nlogn = (hi * math.log(hi)) / (lo * math.log(lo))
    for name in ENGINE_FIGURES:
        growth = med(after, (name, hi)) / med(after, (name, lo))
        print(f"  growth {name} {lo}->{hi}: x{growth:.0f} (n log n: x{nlogn:.0f})")


def document_command(args):
    with tempfile.TemporaryDirectory(dir=args.dir) as tmp:
        path = os.path.join(tmp, "brightfold.json")
        subprocess.run([args.bench, "--write-text=" + path], check=True)
        size_mb = os.path.getsize(path) / 1e6
        python, after, earlier = [], [], []
        cmd = ["--time-file=" + path, "--runs=" + str(args.runs), "--dir=" + tmp]
        steps = [lambda: python.extend(run_lines([sys.executable, __file__, "python-json-worker", path,
                                                  str(args.runs)])),
                 lambda: after.extend(run_lines([args.bench] + cmd))]
        if args.before:
            steps.append(lambda: earlier.extend(run_lines([args.before] + cmd)))
        in_turns(steps, args.rounds)
    keys = ["load_ms", "text_ms", "save_ms", "floor_ms"]
    py = summarise("python", python, ["load_ms", "text_ms"])
    bf = summarise("brightfold", after, keys)
    print(f"\ndocument: {size_mb:.1f} MB ({args.rounds} alternating rounds x {args.runs} runs, medians, ms;"
          f" x = Python / figure)")
    print(f"  {'':30}{'cold ms':>10}{'warm ms':>10}{'cold x':>9}{'warm x':>9}")

    def line(title, fig, base):
        cold = base["cold"] / fig["cold"] if fig["cold"] else float("nan")
        warm = base["warm"] / fig["warm"] if fig["warm"] else float("nan")
        print(f"  {title:30}{fig['cold']:10.1f}{fig['warm']:10.1f}{cold:9.2f}{warm:9.2f}")

    line("Python json.loads", py["load_ms"], py["load_ms"])
    line("document load", bf["load_ms"], py["load_ms"])
    line("Python json.dumps", py["text_ms"], py["text_ms"])
    line("document text", bf["text_ms"], py["text_ms"])
    ratios = [s["save_ms"] / s["floor_ms"] for s in after if s["floor_ms"] > 0]
    print(f"  durable save {statistics.median(s['save_ms'] for s in after):.1f} ms, floor "
          f"{statistics.median(s['floor_ms'] for s in after):.1f} ms: save / floor "
          f"{statistics.median(ratios):.2f}x (median of the per-run ratios)")
    edits = [s["edit_save_ms"] / s["floor_ms"] for s in after if s.get("edit_save_ms") and s["floor_ms"] > 0]
    if edits:
        print(f"  durable save after an edit {statistics.median(s['edit_save_ms'] for s in after):.1f} ms: "
              f"/ floor {statistics.median(edits):.2f}x (median of the per-run ratios)")
    if earlier:
        old = summarise("before", earlier, keys)
        line("document load before", old["load_ms"], py["load_ms"])
        line("document text before", old["text_ms"], py["text_ms"])
        old_ratios = [s["save_ms"] / s["floor_ms"] for s in earlier if s["floor_ms"] > 0]
        print(f"  before: save / floor {statistics.median(old_ratios):.2f}x")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "python-csv-worker":
        python_csv_worker(sys.argv[2], int(sys.argv[3]))
        return
    if len(sys.argv) > 1 and sys.argv[1] == "python-json-worker":
        python_json_worker(sys.argv[2], int(sys.argv[3]))
        return
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("csv", help="Python csv against parseCsv")
    p.add_argument("--bench", default="build/bench/bench_csv")
    p.add_argument("--before", help="an earlier bench_csv to compare with")
    p.add_argument("--rounds", type=int, default=7)
    p.add_argument("--runs", type=int, default=3, help="runs per process (the first is cold)")
    p.add_argument("--only", choices=["bank", "quoted"], help="one of the two texts")
    p = sub.add_parser("engine", help="engine figures against a sort of their rate periods")
    p.add_argument("--bench", default="build/bench/bench_engine")
    p.add_argument("--before", help="an earlier bench_engine to compare with")
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--min-time", type=float, default=0.2)
    p = sub.add_parser("document", help="Python json against the document load and save")
    p.add_argument("--bench", default="build/bench/bench_document")
    p.add_argument("--before", help="an earlier bench_document to compare with")
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--runs", type=int, default=3, help="runs per process (the first is cold)")
    p.add_argument("--dir", default=".", help="folder for the saved file (not a RAM disk)")
    args = parser.parse_args()
    if args.command == "csv":
        csv_command(args)
    elif args.command == "engine":
        engine_command(args)
    else:
        document_command(args)


if __name__ == "__main__":
    main()
