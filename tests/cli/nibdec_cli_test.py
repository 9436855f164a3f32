#!/usr/bin/env python3
"""Runs the built nibdec as a process and checks what a user sees: standard
output to the byte, the exit status, and the files left behind. The command
line, and how each case runs, are those of cli_harness.py.
"""

import errno
import os
import resource
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz"))

import make_seeds  # noqa: E402  (to_bytes)
from cli_harness import (OLD, REFUSED, TROUBLE, Context, Failure, Program, Registry, check, fails_leaving_output, main,
                         register_shared_cases, shapes_for)

USAGE_AFTER_NAME = (
    " [--strict] in out\n"
    "\n"
    "  in        the compressed file to decode (- for standard input)\n"
    "  out       the file to write the decoded bytes to, created or replaced\n"
    "            (- for standard output)\n"
    "  --strict  refuse a stream that decodes with a warning: cut short, without\n"
    "            an end marker, or with data after it\n"
)
SAME_FILE = "Can't decode a file onto itself: in and out are the same file\n\n"
BAD_DISTANCE = "Corrupt stream: back-reference reaches before the start of the output\n"
OVERFLOW = "Corrupt stream: decoded data exceeds 65536 bytes\n"
TOO_LONG = "Stream too long: no end marker in the first 131069 bytes\n"
CUT_SHORT = "Warning: in ends inside a token; its missing nibbles were decoded as 0 (is the file cut short?)\n"
NO_END_MARKER = "Warning: in ends without an end marker (is the file cut short?)\n"


def trailing(n):
    return f"Warning: in goes on for {n} bytes after the end of the stream (is it a stream?)\n"


# A literal run of one nibble, 1: each byte 0x21 decodes to one nibble 1.
ONE_NIBBLE = b"\x21"
READ_LIMIT = 131069
# A literal nibble A, then back-references of length 4 at distance 1 (E0),
# then one of length 3 (C0), and the end marker: 65,536 bytes AA.
LARGEST_OUTPUT = b"\x2A" + b"\xE0" * 32767 + b"\xC0\x00"

NIBDEC = Program(name="nibdec", usage_after_name=USAGE_AFTER_NAME, same_file=SAME_FILE,
                 accepted_input=bytes.fromhex("4A BE 20"), large_input=LARGEST_OUTPUT,
                 refused_input=bytes.fromhex("2A 82 00"), refusal=BAD_DISTANCE, refusal_reason="corrupt stream", in_name="in.nib",
                 out_name="out.bin")

cases = Registry()
case = cases.case
register_shared_cases(cases, NIBDEC)


class DecoderContext(Context):
    def decodes(self, stream, output, source="in.nib", stderr=None):
        """Decodes `stream` (from `source`, a file or a FIFO fed with it)
        into an OUT that holds other data, and requires `output` in it, with
        the warning that warning_of() gives, or `stderr`."""
        self.write("out.bin", OLD)
        self.run_with_input(source, stream, 0, "", warning_of(stream) if stderr is None else stderr)
        check(self.read("out.bin") == output, f"output {self.read('out.bin')[:32]!r}..., expected {output[:32]!r}...")

    def refuses(self, stream, message, source="in.nib", reason="corrupt stream", options=()):
        """A refused stream prints `message`, then the file and `reason` on
        standard error, and leaves OUT as it found it, whatever its shape:
        an existing OUT keeps its contents, and a missing one is not
        created."""
        if source != "fifo":
            self.write(source, stream)
            fails_leaving_output(self, [*options, source, "out.bin"], message, status=REFUSED, cause=(source, reason))
            return
        self.write("out.bin", OLD)
        self.run_with_input(source, stream, REFUSED, message, cause=("in.fifo", reason), options=options)
        check(self.read("out.bin") == OLD, "a refused stream changed the output")
        os.remove(self.path("out.bin"))
        self.run_with_input(source, stream, REFUSED, message, cause=("in.fifo", reason), options=options)
        check(not self.exists("out.bin"), "a refused stream left an output behind")

    def run_with_input(self, source, stream, status, stdout, stderr="", cause=None, options=()):
        if source != "fifo":
            self.write(source, stream)
            self.expect([*options, source, "out.bin"], status, stdout, stderr, cause)
            return
        # The FIFO holds back all but the bytes nibdec may read, the limit and
        # one more, until nibdec has ended: a run that read further would wait.
        # A warning of the bytes after the stream counts them all.
        hold = len(stream) if stderr.startswith("Warning: in goes on") else READ_LIMIT + 1
        feeder = self.feed_fifo("in.fifo", stream, hold)
        try:
            self.expect([*options, "in.fifo", "out.bin"], status, stdout, stderr, cause, timeout=10)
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
                t.refuses(stream, TOO_LONG, source, reason="no end marker within the read")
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
    """What a stream that no refusal stops decodes to, one nibble at a time,
    whether the end of the input cut its last token off, and where it left
    the stream: its end marker, the end of the input, or past it."""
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
    return make_seeds.to_bytes(out), p > len(nibbles), p


def warning_of(stream):
    """The warning of a stream that no refusal stops, as decoded() walks it."""
    _, cut, end = decoded(stream)
    if cut:
        return CUT_SHORT
    if end == 2 * len(stream):
        return NO_END_MARKER
    after = len(stream) - (end // 2 + 1)
    return trailing(after) if after > 0 else ""


# Streams of READ_LIMIT bytes of low-yield tokens (those of the unit test
# LargestRead and of the largest_read fuzz target's seeds), which take the
# decoder's quick loop up to the last nibbles of a full read: a literal
# run, a quick and a chunked one cut off by the end, codes cut off, an open
# continuation and an end marker.
LARGEST_READS = [("literal_run_of_1", 20), ("literal_run_of_32", 10), ("literal_run_of_40", 45),
                 ("back_reference_past_the_code_word", 5), ("long_match_length", 3), ("end_marker", 30)]


@case()
def decodes_to_the_end_of_the_largest_read(t):
    for shape, from_end in LARGEST_READS:
        stream = t.largest_read(shape, from_end)
        check(len(stream) == READ_LIMIT, f"{shape}: a stream of {len(stream)} bytes")
        try:
            output, _, _ = decoded(stream)
            t.decodes(stream, output)
        except Failure as failure:
            raise Failure(f"{shape}, {from_end} nibbles from the end: {failure}") from failure


@case("posix")
def standard_output_as_output(t):
    # /dev/stdout is a link to the pipe the test reads: the decoded bytes
    # come out there, and a refused stream prints its message on standard
    # error, not into the data.
    t.write("in.nib", bytes.fromhex("4A BE 20"))
    t.expect(["in.nib", "/dev/stdout"], 0, bytes.fromhex("AB AB AB"))
    t.write("bad.nib", bytes.fromhex("2A 82 00"))
    t.expect(["bad.nib", "/dev/stdout"], REFUSED, b"", BAD_DISTANCE, cause=("IN", "corrupt stream"))
    check(os.path.lexists("/dev/stdout"), "/dev/stdout is gone")


# How streams end, and what nibdec says of each: cut off inside a token by
# the end of the input, whose missing nibbles decode as 0; at a token's end
# without an end marker; with bytes after the byte that holds the end
# marker; or at the end marker (or with no token), with nothing to say:
# (stream, what it decodes to, or None for what decoded() gives, the warning).
STREAM_ENDS = [
    (bytes.fromhex("4A"), bytes.fromhex("A0"), CUT_SHORT),  # a literal run of two with one nibble
    (bytes.fromhex("4A BE"), bytes.fromhex("AB BB BB"), CUT_SHORT),  # a back-reference without its distance
    (bytes.fromhex("4A 9F"), None, CUT_SHORT),  # a match length whose continuation nibble is missing
    (bytes.fromhex("13"), None, CUT_SHORT),  # a literal count cut off in its second continuation
    (bytes.fromhex("21"), bytes.fromhex("10"), NO_END_MARKER),
    (bytes.fromhex("4A BE 20"), bytes.fromhex("AB AB AB"), ""),
    (bytes.fromhex("4A B0"), bytes.fromhex("AB"), ""),
    (bytes.fromhex("21 0F"), bytes.fromhex("10"), ""),  # the end marker's byte holds a pad nibble
    (bytes.fromhex("4A B0 FF"), bytes.fromhex("AB"), trailing(1)),
    (bytes.fromhex("4A BE 20") + b"text after the stream", bytes.fromhex("AB AB AB"), trailing(21)),
    (b"", b"", NO_END_MARKER),
]


@case()
def how_a_stream_ends_is_said(t):
    for stream, output, warning in STREAM_ENDS:
        try:
            check(warning_of(stream) == warning, "the table and decoded() differ on how the stream ends")
            t.decodes(stream, decoded(stream)[0] if output is None else output, stderr=warning)
        except Failure as failure:
            raise Failure(f"stream {stream.hex()}: {failure}") from failure


@case()
def strict_refuses_what_it_would_warn_of(t):
    """With --strict, each warning is a refusal in its words, which leaves
    OUT as it was; a stream without one decodes as without it."""
    for stream, _, warning in STREAM_ENDS:
        try:
            if warning:
                t.refuses(stream, warning, reason="refused by --strict", options=["--strict"])
            else:
                t.write("in.nib", stream)
                t.expect(["--strict", "in.nib", "out.bin"], 0, "")
        except Failure as failure:
            raise Failure(f"stream {stream.hex()}: {failure}") from failure
    # Bytes past the read are counted, from a file and through a pipe.
    stream = bytes.fromhex("4A BE 20") + bytes(READ_LIMIT + 100)
    t.decodes(stream, bytes.fromhex("AB AB AB"), stderr=trailing(len(stream) - 3))
    t.decodes(stream, bytes.fromhex("AB AB AB"), source="fifo", stderr=trailing(len(stream) - 3))


@case("posix")
def dash_is_standard_input_and_output(t):
    """`-` is standard input as IN and standard output as OUT, through
    pipes both ways; a file named `-` is `./-`."""
    stream = bytes.fromhex("4A BE 20")
    result = subprocess.run(t.emulator + [t.program, "-", "-"], input=stream, capture_output=True, timeout=60,
                            check=False)
    check((result.returncode, result.stdout, result.stderr) == (0, bytes.fromhex("AB AB AB"), b""),
          f"- -: status {result.returncode}, stdout {result.stdout!r}, stderr {result.stderr!r}")
    result = subprocess.run(t.emulator + [t.program, "-", "out.bin"], input=bytes.fromhex("2A 82 00"),
                            capture_output=True, cwd=t.directory, timeout=60, check=False)
    check((result.returncode, result.stdout, result.stderr) == (REFUSED, t.text(BAD_DISTANCE),
                                                                t.text(t.cause_line("stdin", "corrupt stream"))),
          f"a refusal from -: status {result.returncode}, stdout {result.stdout!r}, stderr {result.stderr!r}")
    t.write("-", stream)
    t.expect(["./-", "./-.out"], 0, "")
    check(t.read("-.out") == bytes.fromhex("AB AB AB") and t.read("-") == stream, "./- is not the file named -")


@case("posix")
def output_is_tested_before_input_is_read(t):
    # IN a FIFO that gives nothing: OUT's refusal may not wait for it.
    # An empty OUT names no file, and is refused as soon.
    for i, out in enumerate([os.path.join("no-such-directory", "out.bin"), ""]):
        feeder = t.feed_fifo(f"in{i}.fifo", b"", 0)
        try:
            t.expect([f"in{i}.fifo", out], TROUBLE, NIBDEC.cant_create_out + NIBDEC.usage(t),
                     cause=("OUT", errno.ENOENT), timeout=10)
        finally:
            feeder.done()


@case("posix")
def signal_while_waiting_for_input_leaves_output(t):
    """A run ended by a signal while it waits for IN, a FIFO that holds
    back its data, ends with that signal and leaves OUT as it found it,
    whatever its shape, or missing, with the new file removed: SIGINT,
    SIGTERM and SIGHUP with every shape, and every other signal that ends
    a process and can be caught with OUT missing."""
    others = [signal.SIGQUIT, signal.SIGABRT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGPIPE, signal.SIGALRM,
              signal.SIGXCPU, signal.SIGVTALRM, signal.SIGPROF, signal.SIGPOLL, signal.SIGPWR, signal.SIGSYS]
    # qemu and valgrind keep some of the real-time signals for themselves,
    # and valgrind takes SIGSYS for a fault of the thread that runs: sent
    # while the program is not in a system call, it fails an assertion of
    # valgrind's own and ends with status 1.
    if not t.emulator:
        others += [signal.SIGRTMIN, signal.SIGRTMAX]
    if t.under_valgrind:
        others.remove(signal.SIGSYS)
    runs = [(shape, number) for shape in shapes_for(t) for number in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]]
    runs += [(None, number) for number in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP] + others]
    for shape, number in runs:
        if shape:
            shape.make(t, "out.bin", OLD)
        before = t.listing()
        feeder = t.feed_fifo("in.fifo", bytes.fromhex("4A BE 20"), 1)
        # No core file of SIGQUIT and its kind in the directory.
        process = subprocess.Popen(t.emulator + [t.program, "in.fifo", "out.bin"], cwd=t.directory,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL,
                                   preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
        try:
            t.wait_for_output(process.pid)
            process.send_signal(number)
            status = process.wait(timeout=10)
        finally:
            process.kill()
            feeder.done()
        os.remove(t.path("in.fifo"))
        what = f"signal {number} with OUT {f'a {shape.name}' if shape else 'missing'}"
        check(status == -number, f"{what}: exit status {status}")
        if shape:
            shape.check(t, "out.bin", OLD, what)
        check(t.listing() == before, f"{what}: left {t.listing()}, not {before}")
        if shape:
            shape.remove(t, "out.bin")
    # A signal that the parent ignored, as nohup ignores SIGHUP, stays ignored.
    t.write("out.bin", OLD)
    feeder = t.feed_fifo("in.fifo", bytes.fromhex("4A BE 20"), 1)
    process = subprocess.Popen(t.emulator + [t.program, "in.fifo", "out.bin"], cwd=t.directory,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
    try:
        t.wait_for_output(process.pid)
        process.send_signal(signal.SIGHUP)
        feeder.done()
        status = process.wait(timeout=10)
    finally:
        process.kill()
    check(status == 0 and t.read("out.bin") == bytes.fromhex("AB AB AB"), f"an ignored SIGHUP ended the run ({status})")


if __name__ == "__main__":
    sys.exit(main(__doc__.splitlines()[0], cases, DecoderContext))
