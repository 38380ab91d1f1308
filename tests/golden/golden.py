#!/usr/bin/env python3
"""Golden outputs of whole runs: the report, stdout, stderr and exit status.

    golden.py record --tool FDPRESERVE --generate FDPRESERVE_GENERATE
    golden.py check  --tool FDPRESERVE --generate FDPRESERVE_GENERATE [--keep DIR]

Every case is one input run in several ways (plain, -q, --explain,
--utf8-report); each run's outputs are stored as SHA-256 digests in
tests/golden/outputs.tsv, so that a change to any byte of any output, however
large, fails the check. The inputs
are the shipped examples, the end-to-end fixtures, every benchmark family at
several sizes, and random small inputs full of the names that trip people up
(spaces, empty names, CR, high bytes, brackets, doubled commas). The random
inputs come from a fixed linear congruential generator, so they are the same
on every machine and every Python.

`check --keep DIR` writes the input and the outputs of each failing run to
DIR, to be compared with a run of an older build.
"""

import argparse
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
MANIFEST = HERE / "outputs.tsv"

FAMILIES = [
    "ring", "broken_ring", "skip_chain", "random", "wide", "hub", "multi_ring",
    "pair_ring", "split_chain", "far_chain", "hash_flood", "tiny_pairs", "tiny_cross",
]
# Sizes of the family inputs; the explanation is recorded at the smaller ones
# only, since some families' accounts grow with the square of the input.
FAMILY_SIZES = ["1KB", "8KB", "32KB", "256KB"]
EXPLAINED_SIZES = {"1KB", "8KB", "32KB"}
RANDOM_CASES = 300

# Each run of a case: its name and the options before the two operands.
PLAIN = ("plain", [])
QUIET = ("quiet", ["-q"])
EXPLAIN = ("explain", ["--explain"])
UTF8 = ("utf8", ["--utf8-report"])


class Lcg:
    """A 64-bit linear congruential generator (Knuth's MMIX constants)."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def below(self, n):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return (self.state >> 33) % n

    def pick(self, items):
        return items[self.below(len(items))]


NAMES = [b"A", b"B", b"C", b"D", b"E", b"a", b"AB", b" B", b"A ", b"", b"\t", b" ",
         b"Tan\xe1r", b"N\xc3\xa9v", b"\xc2\xa0B", b"{A", b"B}", b"R1(A", b"C)", b"A\r",
         b"A-", b">B", b"x\x00y", b"\\", b"\"q\"", b"\x7f"]
LINE_ENDS = [b"\n"] * 8 + [b"\r\n"] * 3 + [b"\r"]


def random_list(rng, most):
    names = [rng.pick(NAMES if rng.below(3) == 0 else NAMES[:6]) for _ in range(rng.below(most + 1))]
    text = b",".join(names)
    if rng.below(8) == 0:
        text += rng.pick([b",", b",,"])
    return text


def random_input(seed):
    rng = Lcg(seed * 2654435761 + 12345)
    lines = []
    if rng.below(12) == 0:
        lines.append(b"\xef\xbb\xbf" + random_list(rng, 3))
    for _ in range(rng.below(5)):
        lines.append(random_list(rng, 4) if rng.below(10) else b"# Exercise 3")
    if rng.below(10):
        lines.append(rng.pick([b""] * 6 + [b" "]))
        for _ in range(rng.below(6)):
            left, right = random_list(rng, 3), random_list(rng, 3)
            arrow = rng.pick([b"->"] * 12 + [b"=>", b"-->", b"->->"])
            lines.append(left + arrow + right)
        if rng.below(4) == 0:
            lines.append(b"")
            lines += [random_list(rng, 2) for _ in range(rng.below(3))]
    ends = [rng.pick(LINE_ENDS) for _ in lines]
    text = b"".join(line + end for line, end in zip(lines, ends))
    if text and rng.below(5) == 0:
        text = text[:-1]  # no final line end
    if rng.below(25) == 0:
        cut = rng.below(len(text) + 1)
        text = text[:cut] + b"\x1a" + text[cut:]
    return text


class Cases:
    """The inputs, each as (name, bytes or a family and size, runs)."""

    def __init__(self, generate):
        self.generate = generate

    def __iter__(self):
        for path in sorted((ROOT / "examples").glob("*.txt")):
            yield f"examples/{path.name}", path.read_bytes(), [PLAIN, QUIET, EXPLAIN, UTF8]
        for folder in ("e2e", "explain"):
            for path in sorted((ROOT / "tests" / "data" / folder).glob("*.input")):
                yield f"{folder}/{path.name}", path.read_bytes(), [PLAIN, QUIET, EXPLAIN, UTF8]
        for seed in range(RANDOM_CASES):
            yield f"random/{seed}", random_input(seed), [PLAIN, QUIET, EXPLAIN, UTF8]
        for family in FAMILIES:
            for size in FAMILY_SIZES:
                runs = [PLAIN, EXPLAIN] if size in EXPLAINED_SIZES else [PLAIN]
                yield f"{family}/{size}", (family, size), runs


def digest(data):
    return hashlib.sha256(data).hexdigest()


def input_bytes(source, generate, workdir):
    if isinstance(source, bytes):
        return source
    family, size = source
    path = workdir / "generated.txt"
    subprocess.run([generate, family, size, str(path)], check=True)
    return path.read_bytes()


# The messages are pinned in English: the C locale, whatever the caller's.
ENVIRONMENT = {name: value for name, value in os.environ.items()
               if name not in ("LANGUAGE", "LC_MESSAGES", "LANG")} | {"LC_ALL": "C"}


def run_case(tool, data, options, workdir):
    """Runs the tool as `fdpreserve OPTIONS in.txt report.txt` in `workdir`."""
    (workdir / "in.txt").write_bytes(data)
    report = workdir / "report.txt"
    if report.exists():
        report.unlink()
    done = subprocess.run([tool, *options, "in.txt", "report.txt"], cwd=workdir, env=ENVIRONMENT,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    report_bytes = report.read_bytes() if report.exists() else b"(no report)"
    return {"exit": str(done.returncode), "report": report_bytes, "stdout": done.stdout,
            "stderr": done.stderr}


def row(case, run, outputs):
    return "\t".join([case, run, outputs["exit"], digest(outputs["report"]),
                      digest(outputs["stdout"]), digest(outputs["stderr"])])


def each_run(args):
    with tempfile.TemporaryDirectory(prefix="fdpreserve-golden-") as scratch:
        workdir = pathlib.Path(scratch)
        for case, source, runs in Cases(args.generate):
            data = input_bytes(source, args.generate, workdir)
            for run, options in runs:
                yield case, run, data, run_case(args.tool, data, options, workdir)


def record(args):
    lines = [row(case, run, outputs) for case, run, _, outputs in each_run(args)]
    header = "# case\trun\texit\tsha256(report)\tsha256(stdout)\tsha256(stderr)\n"
    MANIFEST.write_text(header + "\n".join(lines) + "\n")
    print(f"recorded {len(lines)} runs in {MANIFEST.relative_to(ROOT)}")
    return 0


def check(args):
    expected = {}
    for line in MANIFEST.read_text().splitlines():
        if line.startswith("#"):
            continue
        fields = line.split("\t")
        expected[(fields[0], fields[1])] = line
    passed = failed = 0
    seen = set()
    for case, run, data, outputs in each_run(args):
        seen.add((case, run))
        actual = row(case, run, outputs)
        if expected.get((case, run)) == actual:
            passed += 1
            continue
        failed += 1
        want = expected.get((case, run), "(not recorded)").split("\t")
        got = actual.split("\t")
        what = [name for name, w, g in zip(["exit", "report", "stdout", "stderr"], want[2:], got[2:])
                if w != g] or ["(not recorded)"]
        print(f"FAILED {case} [{run}]: {', '.join(what)} differ", file=sys.stderr)
        if args.keep:
            keep = pathlib.Path(args.keep) / case.replace("/", "_") / run
            keep.mkdir(parents=True, exist_ok=True)
            (keep / "in.txt").write_bytes(data)
            for name in ("report", "stdout", "stderr"):
                (keep / name).write_bytes(outputs[name])
    for key in sorted(set(expected) - seen):
        failed += 1
        print(f"FAILED {key[0]} [{key[1]}]: recorded but no longer run", file=sys.stderr)
    print(f"golden: {passed} passed, {failed} failed")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["record", "check"])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--generate", required=True)
    parser.add_argument("--keep", help="with check: where to write the failing runs")
    args = parser.parse_args()
    args.tool = os.path.abspath(args.tool)
    args.generate = os.path.abspath(args.generate)
    return record(args) if args.mode == "record" else check(args)


if __name__ == "__main__":
    sys.exit(main())
