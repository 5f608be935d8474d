#!/usr/bin/env python3
"""The render formats beside zint, in one run: the table of the issue.

  bench_table.py --bench ZEP_BENCH --tool CODABAR [--label NAME] [--count N] [--jobs J]
                 [--rounds R]

For each format: our render call's time for one symbol on one thread and
its gain with J threads in one process (the zep_bench render rows); zint's
time for one symbol in one process (`zint --batch` over N messages, divided
by N); and `codabar --batch -j J` in files per second against zint run as J
processes at once on the same messages split J ways, each writing to tmpfs,
in turn for --rounds rounds (5; which of the two goes first alternates from
round to round): the medians, and the median of the pairs' ratios.
Module widths are matched in pixels for PNG (ours at 300 dpi, zint at scale
2); zint writes no PDF and no outlined SVG, and its EMF stands beside our
WMF and EMF.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

# Our row name, zep_bench's name, the tool's options, zint's options (None: zint has none).
FORMATS = [
    ("SVG text", "svg", ["--format", "svg"], ["--filetype=svg"]),
    ("SVG outlines", "svg-outlines", ["--format", "svg", "--svg-text=outlines"], None),
    ("PDF", "pdf", ["--format", "pdf"], None),
    ("EPS", "eps", ["--format", "eps"], ["--filetype=eps"]),
    ("PNG 300 dpi", "png300dpi", ["--format", "png", "--dpi", "300"], ["--filetype=png", "--scale=2"]),
    ("WMF (zint: EMF)", "wmf", ["--format", "wmf"], ["--filetype=emf"]),
    ("EMF", "emf", ["--format", "emf"], ["--filetype=emf"]),
]


def render_rows(bench, jobs):
    """{zep_bench name: (ns for one symbol on one thread, gain at jobs threads)}."""
    with tempfile.NamedTemporaryFile(suffix=".json") as figures:
        out = subprocess.run([bench, "--benchmark_filter=^render/", "--benchmark_min_time=0.5",
                              "--benchmark_out=" + figures.name, "--benchmark_out_format=json"],
                             capture_output=True, text=True)
        if out.returncode != 0:
            return {}
        report = json.load(open(figures.name))
    rows = {}
    for b in report.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        name = b["name"].split("/")
        if len(name) < 3 or name[0] != "render":
            continue
        rate = b.get("symbols/s", 0)
        entry = rows.setdefault(name[1], {})
        if "threads:" in b["name"]:
            entry["threads"] = rate
        else:
            entry["one"] = b["real_time"] if b.get("time_unit", "ns") == "ns" else None
            entry["rate"] = rate
    return {k: (v.get("one"), v["threads"] / v["rate"] if v.get("rate") and "threads" in v else None)
            for k, v in rows.items()}


def timed(command, cwd=None):
    start = time.monotonic()
    done = subprocess.run(command, cwd=cwd, capture_output=True)
    return time.monotonic() - start, done.returncode


def files_in(folder):
    return sum(len(f) for _, _, f in os.walk(folder))


def ours_batch(tool, messages, options, jobs, work):
    folder = os.path.join(work, "ours")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    ext = options[options.index("--format") + 1]
    seconds, code = timed([tool, "--batch", messages, "--jobs", str(jobs), *options,
                           "--output", os.path.join(folder, "{n}." + ext)])
    made = files_in(folder)
    return made / seconds if code == 0 and made else None


def zint_batch(messages, options, processes, work):
    """Files per second of zint in `processes` processes at once."""
    with open(messages) as f:
        lines = f.read().splitlines()
    parts = [lines[i::processes] for i in range(processes)]
    folder = os.path.join(work, "zint")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    ext = options[0].split("=")[1]
    commands = []
    for i, part in enumerate(parts):
        path = os.path.join(work, "part%d.txt" % i)
        with open(path, "w") as f:
            f.write("\n".join(part) + "\n")
        out = os.path.join(folder, "p%d-~~~~~~.%s" % (i, ext))
        commands.append(["zint", "-b", "18", "--batch", *options, "-i", path, "-o", out])
    start = time.monotonic()
    running = [subprocess.Popen(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
               for c in commands]
    codes = [p.wait() for p in running]
    seconds = time.monotonic() - start
    made = files_in(folder)
    return (made / seconds if made else None), (seconds / made if made else None), codes


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else None


def cell(value, form):
    return "—" if value is None else form % value


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", required=True)
    ap.add_argument("--tool", required=True)
    ap.add_argument("--label", default="this tree")
    ap.add_argument("--count", type=int, default=20000)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    args = ap.parse_args()
    base = "/dev/shm" if os.path.isdir("/dev/shm") else None
    work = tempfile.mkdtemp(prefix="zeptable-", dir=base)
    try:
        messages = os.path.join(work, "messages.txt")
        with open(messages, "w") as f:
            f.writelines("A%010dB\n" % i for i in range(args.count))
        rows = render_rows(args.bench, args.jobs)
        have_zint = shutil.which("zint") is not None
        print("%s: %d messages of 12 characters, %d threads and processes, batches the median "
              "of %d rounds; load %.1f at the start"
              % (args.label, args.count, args.jobs, args.rounds, os.getloadavg()[0]))
        print("| format | ours, one thread | zint, one thread | ours, %d threads ÷ 1 "
              "| batch -j%d, files/s | zint in %d processes, files/s | batch ÷ zint |"
              % (args.jobs, args.jobs, args.jobs))
        print("|---|---|---|---|---|---|---|")
        for label, name, options, zint in FORMATS:
            one, gain = rows.get(name, (None, None))
            ours_runs, theirs_runs, ratios = [], [], []
            for round_ in range(args.rounds):
                run_ours = lambda: ours_batch(args.tool, messages, options, args.jobs, work)
                run_zint = lambda: (zint_batch(messages, zint, args.jobs, work)[0]
                                    if zint is not None and have_zint else None)
                if round_ % 2 == 0:
                    ours, theirs = run_ours(), run_zint()
                else:
                    theirs, ours = run_zint(), run_ours()
                if ours:
                    ours_runs.append(ours)
                if theirs:
                    theirs_runs.append(theirs)
                if ours and theirs:
                    ratios.append(ours / theirs)
            ours, theirs = median(ours_runs), median(theirs_runs)
            theirs_one = None
            if zint is not None and have_zint:
                # One process over every message: zint's time for one symbol.
                folder = os.path.join(work, "zint1")
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
                ext = zint[0].split("=")[1]
                seconds, _ = timed(["zint", "-b", "18", "--batch", *zint, "-i", messages, "-o",
                                    os.path.join(folder, "~~~~~~." + ext)])
                made = files_in(folder)
                theirs_one = seconds / made * 1e9 if made else None
            ratio = median(ratios)
            print("| %s | %s | %s | %s | %s | %s | %s |" % (
                label, cell(one and one / 1000, "%.1f µs"),
                cell(theirs_one and theirs_one / 1000, "%.1f µs"), cell(gain, "%.1f×"),
                cell(ours, "%.0f"), cell(theirs, "%.0f"), cell(ratio, "%.2f")))
        print("load %.1f at the end" % os.getloadavg()[0])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
