#!/usr/bin/env python3
"""Checks the library's manual page against the library: its NAME line and
SYNOPSIS name each function of the symbols list, RETURN VALUE has an entry
for each status of the header, and, with --man, `man --warnings` finds
nothing to warn about.

    man_page_test.py PAGE HEADER SYMBOLS [--man PATH]
"""

import argparse
import os
import re
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("header")
    parser.add_argument("symbols")
    parser.add_argument("--man")
    args = parser.parse_args()
    with open(args.page, encoding="utf-8") as f:
        page = f.read()
    with open(args.header, encoding="utf-8") as f:
        header = f.read()
    with open(args.symbols, encoding="utf-8") as f:
        functions = [line.strip() for line in f if line.strip()]

    faults = []
    name_line = page.split(".SH NAME\n", 1)[1].split("\n", 1)[0]
    synopsis = page.split(".SH SYNOPSIS\n", 1)[1].split(".SH ", 1)[0]
    for function in functions:
        if not re.search(rf"\b{function}\b", name_line):
            faults.append(f"NAME does not name {function}")
        if not re.search(rf"\b{function}\(", synopsis):
            faults.append(f"SYNOPSIS does not declare {function}")
    enum = re.search(r"typedef enum nib_status \{(.*?)\}", header, re.S).group(1)
    statuses = re.findall(r"\b(NIB_[A-Z_]+)\b", enum)
    entries = re.findall(r"^\.TP\n\.B (NIB_[A-Z_]+)$", page.split(".SH RETURN VALUE\n", 1)[1], re.M)
    if entries != statuses:
        faults.append(f"RETURN VALUE lists {entries}, the header {statuses}")

    if args.man:
        result = subprocess.run([args.man, "--warnings", "-l", args.page], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, check=False,
                                env={**os.environ, "MANWIDTH": "80"})
        faults += [f"man --warnings: {line}" for line in result.stderr.splitlines()]
        if result.returncode != 0:
            faults.append(f"man exited with status {result.returncode}")
    for fault in faults:
        print(f"{args.page}: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
