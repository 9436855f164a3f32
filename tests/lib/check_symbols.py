#!/usr/bin/env python3
"""Checks that a shared library exports exactly the symbols of a list, one
name a line: a name missing from the library, or one that it exports
beyond the list, is a fault.

    check_symbols.py NM LIBRARY LIST
"""

import subprocess
import sys


def main():
    nm, library, listing = sys.argv[1:]
    output = subprocess.run([nm, "-D", "--defined-only", "--format=posix", library],
                            check=True, capture_output=True, text=True).stdout
    exported = {line.split()[0].split("@")[0] for line in output.splitlines() if line.strip()}
    with open(listing, encoding="utf-8") as f:
        listed = {line.strip() for line in f if line.strip()}
    faults = [f"exported but not listed: {name}" for name in sorted(exported - listed)]
    faults += [f"listed but not exported: {name}" for name in sorted(listed - exported)]
    for fault in faults:
        print(f"{library}: {fault}")
    if not faults:
        print(f"{library} exports the {len(listed)} symbols of {listing}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
