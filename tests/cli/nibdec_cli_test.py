#!/usr/bin/env python3
"""Runs the built nibdec as a process and checks what a user sees: standard
output to the byte, the exit status, and the files left behind. The command
line, and how each case runs, are those of cli_harness.py.
"""

import os
import sys

from cli_harness import Context, Registry, check, main

USAGE = (
    "Usage:\n"
    "  .exe in out\n"
    "\n"
    "  in   the compressed file to decode\n"
    "  out  the file to write the decoded bytes to (created, or replaced)\n"
)
CANT_OPEN_IN = "Can't open in\n\n"
CANT_CREATE_OUT = "Can't create/open out\n\n"
SAME_FILE = "Can't decode a file onto itself: in and out are the same file\n\n"
CANT_READ_IN = "Can't read in\n"
CANT_WRITE_OUT = "Can't write out\n"
BAD_DISTANCE = "Corrupt stream: back-reference reaches before the start of the output\n"
OVERFLOW = "Corrupt stream: decoded data exceeds 65536 bytes\n"

# A literal run of one nibble, 1: each byte 0x21 decodes to one nibble 1.
ONE_NIBBLE = b"\x21"
READ_LIMIT = 131069

cases = Registry()
case = cases.case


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
def usage_for_any_other_argument_count_touches_no_file(t):
    t.write("in.nib", bytes.fromhex("4A BE 20"))
    for args in [[], ["in.nib"], ["in.nib", "out.bin", "extra"]]:
        t.expect(args, 1, USAGE)
        check(not t.exists("out.bin"), f"the usage path with {args} created the output")


@case()
def missing_input_creates_no_output(t):
    t.expect(["missing.nib", "out.bin"], 1, CANT_OPEN_IN + USAGE)
    check(not t.exists("out.bin"), "a missing input still created the output")


@case()
def output_in_a_missing_directory(t):
    t.write("in.nib", bytes.fromhex("4A BE 20"))
    t.expect(["in.nib", os.path.join("no-such-directory", "out.bin")], 1, CANT_CREATE_OUT + USAGE)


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


@case("posix")
def directory_as_input_cannot_be_read(t):
    os.mkdir(t.path("folder"))
    t.expect(["folder", "out.bin"], 1, CANT_READ_IN)


@case("windows")
def directory_as_input_cannot_be_opened(t):
    os.mkdir(t.path("folder"))
    t.expect(["folder", "out.bin"], 1, CANT_OPEN_IN + USAGE)


@case("posix")
def full_device_as_output(t):
    t.write("in.nib", bytes.fromhex("4A BE 20"))
    t.expect(["in.nib", "/dev/full"], 1, CANT_WRITE_OUT)


@case()
def same_file_by_identity_is_refused(t):
    t.refuses_same_file(bytes.fromhex("4A BE 20"), SAME_FILE + USAGE)


if __name__ == "__main__":
    sys.exit(main(__doc__.splitlines()[0], cases, DecoderContext))
