#!/usr/bin/env python3
"""Runs the built nibasm as a process and checks what a user sees: standard
output to the byte, the exit status, and the files left behind, a bad
listing's message, which names its line, among them. The command line, and
how each case runs, are those of cli_harness.py.
"""

import subprocess
import sys

from cli_harness import REFUSED, Program, Registry, check, fails_leaving_output, main, register_shared_cases

USAGE_AFTER_NAME = (
    " in out\n"
    "\n"
    "  in   the listing to assemble, in nibdump's format (- for standard input)\n"
    "  out  the file to write the stream to, created or replaced (- for standard output)\n"
)
SAME_FILE = "Can't assemble a file onto itself: in and out are the same file\n\n"

# A listing of 4A BE 20, and one of 9,000 bytes of data after an end marker.
LISTING = b"literal count=2 nibbles=AB\nmatch length=4 distance=2\nend\n"
LARGE_LISTING = b"end pad=0\n" + b"data " + b"AB" * 9000 + b"\n"

BAD_KIND = "Bad listing: line 2: unknown token kind 'matc': a line holds literal, match, end or data\n"

NIBASM = Program(name="nibasm", usage_after_name=USAGE_AFTER_NAME, same_file=SAME_FILE, accepted_input=LISTING,
                 large_input=LARGE_LISTING, refused_input=LISTING.replace(b"match", b"matc"), refusal=BAD_KIND,
                 refusal_reason=BAD_KIND.removeprefix("Bad listing: ").removesuffix("\n"), in_name="in.lst",
                 out_name="out.nib")

cases = Registry()
case = cases.case
register_shared_cases(cases, NIBASM)


@case()
def assembles_a_listing(t):
    t.write("in.lst", b"# by hand\r\n\r\n" + LISTING.replace(b"\n", b"\r\n") + b"data FF\r\n")
    t.expect(["in.lst", "out.nib"], 0, "")
    check(t.read("out.nib") == bytes.fromhex("4A BE 20 FF"), f"nibasm wrote {t.read('out.nib')!r}")


@case()
def bad_listing_names_the_line_and_leaves_output(t):
    t.write("in.lst", NIBASM.refused_input)
    fails_leaving_output(t, ["in.lst", "out.nib"], BAD_KIND, status=REFUSED, cause=("in.lst", NIBASM.refusal_reason))
    t.write("in.lst", LISTING.replace(b"distance=2", b"distance=0"))
    fault = "line 2: distance=0 has no code of its own: without a code= it must be 1 to 1227133512"
    fails_leaving_output(t, ["in.lst", "out.nib"], f"Bad listing: {fault}\n", status=REFUSED, cause=("in.lst", fault))


@case("posix")
def dash_is_standard_input_and_output(t):
    result = subprocess.run(t.emulator + [t.program, "-", "-"], input=LISTING, capture_output=True, timeout=60,
                            check=False)
    check((result.returncode, result.stdout, result.stderr) == (0, bytes.fromhex("4A BE 20"), b""),
          f"- -: status {result.returncode}, stdout {result.stdout!r}, stderr {result.stderr!r}")


if __name__ == "__main__":
    sys.exit(main(__doc__.splitlines()[0], cases))
