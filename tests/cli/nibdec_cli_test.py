#!/usr/bin/env python3
"""Runs the built nibdec as a process and checks what a user sees: standard
output to the byte, the exit status, and the files left behind. The command
line, and how each case runs, are those of cli_harness.py.
"""

import sys

from cli_harness import Context, Program, Registry, check, main, register_shared_cases

USAGE = (
    "Usage:\n"
    "  .exe in out\n"
    "\n"
    "  in   the compressed file to decode\n"
    "  out  the file to write the decoded bytes to (created, or replaced)\n"
)
SAME_FILE = "Can't decode a file onto itself: in and out are the same file\n\n"
BAD_DISTANCE = "Corrupt stream: back-reference reaches before the start of the output\n"
OVERFLOW = "Corrupt stream: decoded data exceeds 65536 bytes\n"

# A literal run of one nibble, 1: each byte 0x21 decodes to one nibble 1.
ONE_NIBBLE = b"\x21"
READ_LIMIT = 131069

NIBDEC = Program(usage=USAGE, same_file=SAME_FILE, accepted_input=bytes.fromhex("4A BE 20"),
                 in_name="in.nib", out_name="out.bin", failed_run_leaves_out_alone=False)

cases = Registry()
case = cases.case
register_shared_cases(cases, NIBDEC)


class DecoderContext(Context):
    def decodes(self, stream, output):
        self.write("in.nib", stream)
        self.write("out.bin", b"old contents, replaced by the run")
        self.expect(["in.nib", "out.bin"], 0, "")
        check(self.read("out.bin") == output, f"output {self.read('out.bin')[:32]!r}..., expected {output[:32]!r}...")

    def refuses(self, stream, message):
        self.write("in.nib", stream)
        self.write("out.bin", b"old contents, emptied by the run")
        self.expect(["in.nib", "out.bin"], 1, message)
        check(self.read("out.bin") == b"", "a refused stream left output behind")


@case()
def empty_input_gives_empty_output(t):
    t.decodes(b"", b"")


@case()
def decodes_literals_and_an_overlapping_back_reference(t):
    t.decodes(bytes.fromhex("4A BE 20"), bytes.fromhex("AB AB AB"))


@case()
def files_are_binary(t):
    # CR LF, LF and Ctrl-Z, in the stream and in the output.
    t.decodes(bytes.fromhex("18 0D 0A 1A 0A"), bytes.fromhex("0D 0A 1A 0A"))


@case()
def input_over_64_kib(t):
    t.decodes(ONE_NIBBLE * 70000, b"\x11" * 35000)


@case()
def input_over_the_read_limit_is_read_to_the_limit(t):
    # All of it would decode to more nibbles than the output holds.
    t.decodes(ONE_NIBBLE * (READ_LIMIT + 6), b"\x11" * (READ_LIMIT // 2) + b"\x10")


@case()
def refuses_a_distance_past_the_output(t):
    t.refuses(bytes.fromhex("2A 82 00"), BAD_DISTANCE)


@case()
def refuses_output_over_capacity(t):
    t.refuses(bytes.fromhex("7F FF FF FF FF E0"), OVERFLOW)


if __name__ == "__main__":
    sys.exit(main(__doc__.splitlines()[0], cases, DecoderContext))
