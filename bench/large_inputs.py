#!/usr/bin/env python3
"""Writes the two large inputs that the whole-run timings share.

usage: bench/large_inputs.py LINES_FILE NAMES_FILE

LINES_FILE gets a million distinct two-name sub-schemes, one a line;
NAMES_FILE one line of a million distinct 35-byte names in scrambled order.
"""
import sys


def main():
    lines_path, names_path = sys.argv[1:3]
    with open(lines_path, "w") as f:
        f.write("".join(f"a{i},b{i}\n" for i in range(1000000)))
    with open(names_path, "w") as f:
        f.write("".join("attribute-name-%020d," % (i * 0x9E3779B97F4A7C15 % 2**64)
                        for i in range(1000000)) + "\n")


if __name__ == "__main__":
    main()
