#!/usr/bin/env python3
"""Peak memory of whole runs of the tool against the limit of 8 times the
input plus 20 MB, on every benchmark family at two sizes.

usage: bench/memory_check.py --tool FDPRESERVE --generate FDPRESERVE_GENERATE
           [--sizes 128KB,512KB] [--families a,b,...] [--timeout SECONDS]
           [--jobs N] [--explain] [--table]

Each run is `FDPRESERVE -q INPUT REPORT` under GNU time, which gives its peak
resident memory and its wall time; with --explain, each input is also run
as `FDPRESERVE -qe INPUT REPORT`, the explanation written to /dev/null,
against the same limit. A run
over the limit, or one that does not end within the timeout, fails the
check, unless its family is in KNOWN_OVER_LIMIT below (or "FAMILY -qe",
for its runs under -qe only): those are reported and pass. A known family that keeps within the limit at every size is
reported too, so that it can leave the list. With --table, prints a
Markdown table of every run instead of only the failures.
"""
import argparse
import concurrent.futures
import os
import signal
import subprocess
import sys
import tempfile
import time

# Families whose runs exceed the limit, or the timeout, on today's engine.
# When the engine keeps them within it, delete them here: the check is then
# strict for them too.
# fan_closures under -qe: every search {xi, ui} -> zi hands e to all the
# sub-schemes {e, yj}, since no kept R of e's unit is shared there.
KNOWN_OVER_LIMIT: set[str] = set()

MB = 1 << 20


def limit_of(input_bytes):
    return 8 * input_bytes + 20 * MB


def families_of(generate):
    """The families that the generator knows, from its usage message."""
    result = subprocess.run([generate], capture_output=True, text=True)
    for line in result.stderr.splitlines():
        if line.startswith("families:"):
            return line.split()[1:]
    sys.exit(f"memory_check: no family list from {generate}")


def run_once(tool, input_path, report_path, timeout, explain=False):
    """(seconds, peak bytes, ended) of one run of the tool.

    GNU time takes the figures: the kernel counts a child's memory from
    before its exec too, so a child forked from this interpreter would
    report the interpreter's size at least.
    """
    peak_path = report_path + ".peak"
    start = time.monotonic()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(["/usr/bin/time", "-f", "%e %M", "-o", peak_path,
                                  tool, "-qe" if explain else "-q", input_path, report_path],
                                 stdout=null, stderr=null, start_new_session=True)
        try:
            ended = child.wait(timeout=timeout) == 0
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()
            ended = False
    seconds = time.monotonic() - start
    peak = 0
    if ended:  # and the tool succeeded: GNU time's own figures
        with open(peak_path) as f:
            elapsed, kilobytes = f.read().split()[-2:]
        seconds, peak = float(elapsed), int(kilobytes) * 1024
    if os.path.exists(peak_path):
        os.remove(peak_path)
    return seconds, peak, ended


def measure(args, workdir, family, size):
    input_path = os.path.join(workdir, f"{family}.{size}.txt")
    report_path = os.path.join(workdir, f"{family}.{size}.report")
    subprocess.run([args.generate, family, size, input_path], check=True)
    input_bytes = os.path.getsize(input_path)
    runs = []
    for explain in [False, True] if args.explain else [False]:
        seconds, peak, ended = run_once(args.tool, input_path, report_path, args.timeout, explain)
        if os.path.exists(report_path):
            os.remove(report_path)
        runs.append({"family": family, "size": size, "explain": explain, "bytes": input_bytes,
                     "seconds": seconds, "peak": peak, "ended": ended,
                     "within": ended and peak <= limit_of(input_bytes)})
    os.remove(input_path)
    return runs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--generate", required=True)
    parser.add_argument("--sizes", default="128KB,512KB")
    parser.add_argument("--families", default="")
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--explain", action="store_true",
                        help="run each input under -qe as well")
    parser.add_argument("--table", action="store_true")
    args = parser.parse_args()
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("memory_check: needs GNU time as /usr/bin/time (the Debian package time)")
    families = args.families.split(",") if args.families else families_of(args.generate)
    sizes = args.sizes.split(",")
    with tempfile.TemporaryDirectory() as workdir:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            runs = [run for runs in pool.map(lambda job: measure(args, workdir, *job),
                                             [(f, s) for f in families for s in sizes])
                    for run in runs]
    if args.table:
        print("| family | " + " | ".join(f"{s} time | {s} peak" for s in sizes) + " |")
        print("|---|" + "---:|---:|" * len(sizes))
        for family, explain in ((f, e) for f in families
                                for e in ([False, True] if args.explain else [False])):
            cells = []
            for run in (r for r in runs if r["family"] == family and r["explain"] == explain):
                time_cell = (f"{run['seconds']:.2f} s" if run["ended"] else
                             f">{args.timeout:g} s" if run["seconds"] >= args.timeout else "failed")
                peak_cell = (f"{run['peak'] / MB:.1f} MB" + ("" if run["within"] else " (over)")
                             if run["ended"] else "—")
                cells += [time_cell, peak_cell]
            print(f"| {family}{' -qe' if explain else ''} | " + " | ".join(cells) + " |")
    failures = 0
    for run in runs:
        if run["within"]:
            continue
        known = (run["family"] in KNOWN_OVER_LIMIT or
                 (run["explain"] and f"{run['family']} -qe" in KNOWN_OVER_LIMIT))
        failures += not known
        what = (f"{run['peak'] / MB:.1f} MB against a limit of "
                f"{limit_of(run['bytes']) / MB:.1f} MB" if run["ended"]
                else f"no successful end within {args.timeout:g} s")
        print(f"{'known: ' if known else 'OVER: '}{run['family']} at {run['size']}"
              f"{' under -qe' if run['explain'] else ''}: {what}")
    for entry in sorted(KNOWN_OVER_LIMIT):
        family, _, explain = entry.partition(" ")
        known_runs = [r for r in runs if r["family"] == family and (not explain or r["explain"])]
        if known_runs and all(r["within"] for r in known_runs):
            print(f"now within the limit: {entry} (remove it from KNOWN_OVER_LIMIT)")
    print(f"{len(runs)} runs, {failures} over the limit and not known")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
