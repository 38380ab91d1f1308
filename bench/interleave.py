#!/usr/bin/env python3
"""Times commands in turns, one run of each per round, and writes the median
wall time of each as hyperfine's JSON does ({"results": [{"median": s}]}).

On a machine whose load changes, runs of one command taken back to back
meet other loads than the runs of the next; in turns, every command meets
the same ones, so their ratios hold.

usage: bench/interleave.py RUNS JSON COMMAND...   (a COMMAND is one string)
"""
import json
import shlex
import statistics
import subprocess
import sys
import time


def main():
    runs, json_path, commands = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    times = [[] for _ in commands]
    for round_number in range(runs + 1):  # the first round warms the caches
        for index, command in enumerate(commands):
            start = time.perf_counter()
            subprocess.run(shlex.split(command), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
            if round_number > 0:
                times[index].append(time.perf_counter() - start)
    with open(json_path, "w") as out:
        json.dump({"results": [{"command": c, "median": statistics.median(t), "times": t}
                               for c, t in zip(commands, times)]}, out)


if __name__ == "__main__":
    main()
