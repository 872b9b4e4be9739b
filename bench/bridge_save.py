#!/usr/bin/env python3
"""A save through the dev transport against the floor of writing its bytes.

For data files of the given sizes (bench_document's generated document, its
lists cut to size), starts brightfold-dev on a copy and times, alternating:

  goal_save  a new goal saved through the command bridge (the save every
             action ends with: the document's text, then the durable write)
  floor      the file's current bytes written durably beside it: temporary
             file, fsync, rename, fsync of the folder
  clock_now  the no-op command, the bridge's own round trip

Both commands go over one kept-alive connection as raw socket writes and
reads (the reply is read by its Content-Length, without Python's HTTP parser,
whose own time would count against the save and not against the floor).

and prints the medians and goal_save / floor. The first save, which writes
every record afresh, is not counted.

    bench/bridge_save.py [--dev build/src/platform/dev/brightfold-dev]
        [--document-bench build/bench/bench_document] [--sizes 1 10] [--rounds 30]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bridge_roundtrip import DevTransport  # noqa: E402


def cut_to_size(document, size_mb, full_bytes):
    """The document with every list cut in proportion, to about size_mb."""
    fraction = min(1.0, size_mb * 1e6 / full_bytes)
    data = dict(document["data"])
    for key, value in data.items():
        if isinstance(value, list):
            data[key] = value[:max(1, int(len(value) * fraction))]
    return dict(document, data=data)


def durable_write(folder, data):
    temporary = os.path.join(folder, "floor.tmp")
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        os.write(fd, data)
        os.fsync(fd)
    finally:
        os.close(fd)
    os.rename(temporary, os.path.join(folder, "floor.json"))
    dfd = os.open(folder, os.O_RDONLY)
    try:
        os.fsync(dfd)
    finally:
        os.close(dfd)


def timed_ms(fn):
    start = time.perf_counter()
    fn()
    return (time.perf_counter() - start) * 1000


def measure(dev_binary, text, rounds):
    with tempfile.TemporaryDirectory(dir=".") as folder:
        path = os.path.join(folder, "brightfold.json")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        dev = DevTransport(dev_binary, folder)
        draft = {"name": "Goal", "emoji": "", "target": "1000", "metric": "mrr", "deadline": ""}
        try:
            dev.invoke("goal_save", {"id": None, "draft": draft})
            samples = {"goal_save": [], "floor": [], "clock_now": []}
            for r in range(rounds):
                with open(path, "rb") as f:
                    data = f.read()
                steps = [("goal_save", lambda: dev.invoke_raw("goal_save", {"id": None, "draft": draft})),
                         ("floor", lambda: durable_write(folder, data)),
                         ("clock_now", lambda: dev.invoke_raw("clock_now"))]
                for name, fn in (steps if r % 2 == 0 else reversed(steps)):
                    samples[name].append(timed_ms(fn))
        finally:
            dev.close()
    return {name: statistics.median(values) for name, values in samples.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dev", default="build/src/platform/dev/brightfold-dev")
    parser.add_argument("--document-bench", default="build/bench/bench_document")
    parser.add_argument("--sizes", type=float, nargs="+", default=[1, 10], help="megabytes")
    parser.add_argument("--rounds", type=int, default=30)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        generated = os.path.join(scratch, "generated.json")
        subprocess.run([args.document_bench, "--write-text=" + generated], check=True)
        with open(generated, encoding="utf-8") as f:
            document = json.load(f)
        full_bytes = os.path.getsize(generated)

    print(f"saves through the dev transport, {args.rounds} alternating rounds, medians (ms)")
    print(f"  {'file':>9}{'goal_save':>11}{'floor':>9}{'clock_now':>11}{'save / floor':>14}")
    for size in args.sizes:
        text = json.dumps(cut_to_size(document, size, full_bytes), indent=2, ensure_ascii=False) + "\n"
        m = measure(args.dev, text, args.rounds)
        mb = len(text.encode()) / 1e6
        print(f"  {mb:7.1f}MB{m['goal_save']:11.2f}{m['floor']:9.2f}{m['clock_now']:11.2f}"
              f"{m['goal_save'] / m['floor']:13.2f}x")


if __name__ == "__main__":
    main()
