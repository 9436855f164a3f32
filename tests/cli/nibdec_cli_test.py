#!/usr/bin/env python3
"""Runs the built nibdec as a process and checks what a user sees: standard
output to the byte, the exit status, and the files left behind. The command
line, and how each case runs, are those of cli_harness.py.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz"))

import make_seeds  # noqa: E402  (the largest reads of the fuzz seeds)
from cli_harness import OLD, Context, Failure, Program, Registry, check, main, register_shared_cases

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
TOO_LONG = "Stream too long: no end marker in the first 131069 bytes\n"

# A literal run of one nibble, 1: each byte 0x21 decodes to one nibble 1.
ONE_NIBBLE = b"\x21"
READ_LIMIT = 131069
# A literal nibble A, then back-references of length 4 at distance 1 (E0),
# then one of length 3 (C0): 65,536 bytes AA.
LARGEST_OUTPUT = b"\x2A" + b"\xE0" * 32767 + b"\xC0"

NIBDEC = Program(usage=USAGE, same_file=SAME_FILE, accepted_input=bytes.fromhex("4A BE 20"),
                 large_input=LARGEST_OUTPUT, in_name="in.nib", out_name="out.bin")

cases = Registry()
case = cases.case
register_shared_cases(cases, NIBDEC)


class DecoderContext(Context):
    def decodes(self, stream, output, source="in.nib"):
        """Decodes `stream` (from `source`, a file or a FIFO fed with it)
        into an OUT that holds other data, and requires `output` in it."""
        self.write("out.bin", OLD)
        self.run_with_input(source, stream, 0, "")
        check(self.read("out.bin") == output, f"output {self.read('out.bin')[:32]!r}..., expected {output[:32]!r}...")

    def refuses(self, stream, message, source="in.nib"):
        """A refused stream prints `message` and leaves OUT as it found it:
        an existing OUT keeps its contents, and a missing one is not created."""
        self.write("out.bin", OLD)
        self.run_with_input(source, stream, 1, message)
        check(self.read("out.bin") == OLD, "a refused stream changed the output")
        os.remove(self.path("out.bin"))
        self.run_with_input(source, stream, 1, message)
        check(not self.exists("out.bin"), "a refused stream left an output behind")

    def run_with_input(self, source, stream, status, stdout):
        if source != "fifo":
            self.write(source, stream)
            self.expect([source, "out.bin"], status, stdout)
            return
        # The FIFO holds back all but the bytes nibdec may read, the limit and
        # one more, until nibdec has ended: a run that read further would wait.
        feeder = self.feed_fifo("in.fifo", stream, READ_LIMIT + 1)
        try:
            self.expect(["in.fifo", "out.bin"], status, stdout, timeout=10)
        finally:
            feeder.done()
            os.remove(self.path("in.fifo"))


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


# Streams at the read limit: (name, stream, what it decodes to, or None for
# a stream refused as too long). Bytes past the limit count only where the
# stream reaches the limit without an end marker; then the nibble after it,
# the high one of the next byte, says whether the stream ends there.
ONES_TO_THE_LIMIT = ONE_NIBBLE * READ_LIMIT
ONES_DECODED = b"\x11" * (READ_LIMIT // 2) + b"\x10"
# A literal run of A, B, then literal runs of one nibble 1, each across two
# bytes, so that the last nibble read is a token nibble: here the end marker.
MARKER_LAST = b"\x4A\xB2" + b"\x12" * (READ_LIMIT - 3) + b"\x10"
READ_LIMIT_STREAMS = [
    ("exactly_the_limit", ONES_TO_THE_LIMIT, ONES_DECODED),
    ("end_marker_next", ONES_TO_THE_LIMIT + b"\x00", ONES_DECODED),
    ("end_marker_next_then_more", ONES_TO_THE_LIMIT + b"\x0F" + ONE_NIBBLE * 6, ONES_DECODED),
    ("another_token_next", ONES_TO_THE_LIMIT + ONE_NIBBLE, None),
    ("another_token_next_then_more", ONES_TO_THE_LIMIT + ONE_NIBBLE * 6, None),
    # A literal run of three whose last two nibbles lie past the limit.
    ("token_cut_by_the_limit", ONE_NIBBLE * (READ_LIMIT - 1) + b"\x61" + b"\x23\x00", None),
    ("end_marker_as_the_last_nibble_read", MARKER_LAST + ONE_NIBBLE * 6,
     b"\xAB" + b"\x11" * ((READ_LIMIT - 3) // 2) + b"\x10"),
]


def decodes_streams_at_the_read_limit(t, source):
    for name, stream, output in READ_LIMIT_STREAMS:
        try:
            if output is None:
                t.refuses(stream, TOO_LONG, source)
            else:
                t.decodes(stream, output, source)
        except Failure as failure:
            raise Failure(f"{name}: {failure}") from failure


@case()
def streams_at_the_read_limit_from_a_file(t):
    decodes_streams_at_the_read_limit(t, "in.nib")


@case("posix")
def streams_at_the_read_limit_from_a_pipe(t):
    decodes_streams_at_the_read_limit(t, "fifo")


@case()
def refuses_a_distance_past_the_output(t):
    t.refuses(bytes.fromhex("2A 82 00"), BAD_DISTANCE)


@case()
def refuses_output_over_capacity(t):
    t.refuses(bytes.fromhex("7F FF FF FF FF E0"), OVERFLOW)


def decoded(stream):
    """What a stream that no refusal stops decodes to, one nibble at a time."""
    nibbles = [n for byte in stream for n in (byte >> 4, byte & 15)]
    out = []
    p = 0

    def at(position):
        return nibbles[position] if position < len(nibbles) else 0

    def number(first, width, base):
        nonlocal p
        value, class_size, nibble = (first >> 1) & ((1 << width) - 1), 1 << width, first
        while nibble & 1:
            base, class_size = base + class_size, class_size * 8
            p += 1
            nibble = at(p)
            value = value * 8 + (nibble >> 1)
        return value + base

    while p < len(nibbles) and at(p) != 0:
        token = at(p)
        if token & 8:
            length = number(token, 2, 1)
            p += 1
            distance = number(at(p), 3, 1)
            p += 1
            for _ in range(length):
                out.append(out[-distance])
        else:
            count = number(token, 2, 0)
            p += 1
            out += [at(p + i) for i in range(count)]
            p += count
    return make_seeds.to_bytes(out)


# Streams of READ_LIMIT bytes of low-yield tokens (as the unit test
# LargestRead and the largest_read fuzz target have them), which take the
# decoder's quick loop up to the last nibbles of a full read: a literal
# run, a quick and a chunked one cut off by the end, codes cut off, an open
# continuation and an end marker.
LARGEST_READS = [("literal_run_of_1", 20), ("literal_run_of_32", 10), ("literal_run_of_40", 45),
                 ("back_reference_past_the_code_word", 5), ("long_match_length", 3), ("end_marker", 30)]


@case()
def decodes_to_the_end_of_the_largest_read(t):
    for shape, from_end in LARGEST_READS:
        stream = make_seeds.largest_read(make_seeds.tail_at(make_seeds.LARGEST_READ_SHAPES[shape], from_end))
        check(len(stream) == READ_LIMIT, f"{shape}: a stream of {len(stream)} bytes")
        try:
            t.decodes(stream, decoded(stream))
        except Failure as failure:
            raise Failure(f"{shape}, {from_end} nibbles from the end: {failure}") from failure


@case("posix")
def standard_output_as_output(t):
    # /dev/stdout is a link to the pipe the test reads: the decoded bytes
    # come out there, and a refused stream prints its message only.
    t.write("in.nib", bytes.fromhex("4A BE 20"))
    t.expect(["in.nib", "/dev/stdout"], 0, bytes.fromhex("AB AB AB"))
    t.write("bad.nib", bytes.fromhex("2A 82 00"))
    t.expect(["bad.nib", "/dev/stdout"], 1, BAD_DISTANCE)
    check(os.path.lexists("/dev/stdout"), "/dev/stdout is gone")


if __name__ == "__main__":
    sys.exit(main(__doc__.splitlines()[0], cases, DecoderContext))
