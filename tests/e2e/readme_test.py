#!/usr/bin/env python3
"""The README's shell sessions, run as a user types them.

    readme_test.py --tool FDPRESERVE [README]...

A session is a fenced block whose first line begins with "$ ". Each "$ "
line is a command (a here-document runs on to its terminator line); the
lines after it, up to the next command or the fence, are what it prints on
standard output and standard error. The commands of one block run in order
in one scratch folder that holds a copy of examples/, with the tool's folder
first on PATH; each must print exactly what the block shows and exit 0.
"""

import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent


def sessions(text):
    """Yields (line number, [(command, expected output)]) for each session."""
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        if not (lines[i].startswith("```") and i + 1 < len(lines) and lines[i + 1].startswith("$ ")):
            i += 1
            continue
        start, i, steps = i + 1, i + 1, []
        while not lines[i].startswith("```"):
            command = [lines[i][2:]]
            heredoc = re.search(r"<<'(\w+)'", command[0])
            i += 1
            if heredoc:
                while lines[i] != heredoc.group(1):
                    command.append(lines[i])
                    i += 1
                command.append(lines[i])
                i += 1
            output = []
            while not lines[i].startswith("$ ") and not lines[i].startswith("```"):
                output.append(lines[i] + "\n")
                i += 1
            steps.append(("\n".join(command), "".join(output)))
        yield start, steps
        i += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("readme", nargs="*", default=[str(ROOT / "README.md")])
    args = parser.parse_args()
    environment = dict(os.environ, LC_ALL="C.UTF-8",
                       PATH=os.path.dirname(os.path.abspath(args.tool)) + os.pathsep + os.environ["PATH"])
    failed = ran = 0
    for readme, (line, steps) in ((readme, session) for readme in args.readme
                                  for session in sessions(pathlib.Path(readme).read_text(encoding="utf-8"))):
        with tempfile.TemporaryDirectory(prefix="fdpreserve-readme-") as scratch:
            shutil.copytree(ROOT / "examples", pathlib.Path(scratch) / "examples")
            for command, expected in steps:
                ran += 1
                done = subprocess.run(["bash", "-c", command], cwd=scratch, env=environment,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
                actual = done.stdout.decode("utf-8", "backslashreplace")
                if actual != expected or done.returncode != 0:
                    failed += 1
                    print(f"FAILED {readme}:{line}: $ {command}\n--- shown\n{expected}"
                          f"--- printed, exit status {done.returncode}\n{actual}", file=sys.stderr)
    print(f"readme: {ran - failed} of {ran} commands print what the README shows")
    return 1 if failed or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
