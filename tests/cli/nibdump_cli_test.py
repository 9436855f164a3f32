#!/usr/bin/env python3
"""Runs the built nibdump as a process and checks what a user sees: the
listing on standard output to the byte, the messages and the exit status,
--check's verdicts among them; with --other nibasm=PATH and nibenc=PATH,
also that nibasm turns the listing of each stream of the corpus back into
the stream. The command line, and how each case runs, are those of
cli_harness.py.
"""

import errno
import os
import resource
import subprocess
import sys
import threading

from cli_harness import CLEAN, REFUSED, TROUBLE, WARNED, Context, Failure, Registry, Skip, check, main

USAGE_AFTER_NAME = (
    " [--code] [--summary] [--offset N] in\n"
    "       nibdump --check [--strict] [--offset N] in...\n"
    "\n"
    "  in          the compressed file to list, a line for each token (- for\n"
    "              standard input)\n"
    "  --code      show each token's code nibbles\n"
    "  --summary   print only the findings and the summary\n"
    "  --check     judge each stream as nibdec would, and print a line for each\n"
    "              where there are several: exit 0 where nibdec decodes all\n"
    "              without a warning, 2 where it warns, 1 where it refuses one,\n"
    "              3 where a file cannot be read\n"
    "  --strict    with --check, count a warning as a refusal\n"
    "  --offset N  take the stream that starts at byte N of in\n"
)
CANT_OPEN = "Can't open in\n\n"


def usage(t):
    """The usage text, which names the program as the platform does."""
    suffix = ".exe" if t.platform == "windows" else ""
    return f"Usage:\n  nibdump{suffix}{USAGE_AFTER_NAME}"


CANT_READ = "Can't read in\n"
OUT_OF_MEMORY = "Out of memory\n"
OFFSET_PAST_THE_END = "Offset past the end of in\n"
PAST_ITS_END = "the offset lies past its end"
CANT_WRITE = "Can't write the listing\n"

READ_LIMIT = 131069
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

LISTING = (
    "# nibdump listing: 3 bytes of IN from byte 0\n"
    "# nibble       byte  token                              ; remark\n"
    "       0        0.0  literal count=2 nibbles=AB         ; out=0\n"
    "       3        1.5  match length=4 distance=2          ; out=2 from=0 overlap\n"
    "       5        2.5  end                                ; out=6\n"
)
SUMMARY = (
    "summary: literal_runs=1 back_references=1 end_markers=1\n"
    "summary: token_nibbles=3 code_nibbles=1 literal_nibbles=2 pad_nibbles=0 missing_nibbles=0\n"
    "summary: stream_bytes=3 trailing_bytes=0 end_marker=5\n"
    "summary: decoded_nibbles=6 decoded_bytes=3 ratio=1.000\n"
    "summary: margin=1\n"
    "summary: verdict=decodes\n"
)

cases = Registry()
case = cases.case


@case()
def usage_for_any_other_argument_list(t):
    t.write("in.nib", bytes.fromhex("4A BE 20"))
    for args in [[], ["in.nib", "in.nib"], ["--bogus", "in.nib"], ["--offset"], ["--offset", "-1", "in.nib"],
                 ["--offset", "x", "in.nib"], ["--check", "--summary", "in.nib"]]:
        t.expect(args, TROUBLE, usage(t))


@case()
def missing_input(t):
    t.expect(["missing.nib"], TROUBLE, CANT_OPEN + usage(t), cause=("missing.nib", errno.ENOENT))


@case()
def help_and_version(t):
    for option in ["--help", "-h"]:
        t.expect([option], 0, usage(t))
    for option in ["--version", "-V"]:
        t.expect([option], 0, f"nibdump {t.version}\n")


@case("posix")
def directory_as_input_cannot_be_read(t):
    os.mkdir(t.path("folder"))
    t.expect(["folder"], TROUBLE, CANT_READ, cause=("folder", errno.EISDIR))


@case()
def lists_a_stream(t):
    t.write("in.nib", bytes.fromhex("4A BE 20"))
    t.expect(["in.nib"], 0, LISTING + SUMMARY)
    t.expect(["--summary", "in.nib"], 0, LISTING.splitlines(keepends=True)[0] + SUMMARY)


@case()
def offset_lists_a_stream_inside_a_file(t):
    t.write("in.bin", b"HEADER" + bytes.fromhex("4A BE 20"))
    listing = LISTING.replace("3 bytes of IN from byte 0", "3 bytes of IN from byte 6")
    t.expect(["--offset", "6", "in.bin"], 0, listing + SUMMARY)
    t.expect(["in.bin", "--offset=6"], 0, listing + SUMMARY)
    t.expect(["--offset", "9", "in.bin", "--summary"], 0,
             "# nibdump listing: 0 bytes of IN from byte 9\n"
             "warning: no end marker: the stream ends with IN, at nibble 0 (byte 0.0)\n"
             "summary: literal_runs=0 back_references=0 end_markers=0\n"
             "summary: token_nibbles=0 code_nibbles=0 literal_nibbles=0 pad_nibbles=0 missing_nibbles=0\n"
             "summary: stream_bytes=0 trailing_bytes=0 end_marker=none\n"
             "summary: decoded_nibbles=0 decoded_bytes=0 ratio=none\n"
             "summary: margin=0\n"
             "summary: verdict=incomplete\n")
    t.expect(["--offset", "10", "in.bin"], TROUBLE, OFFSET_PAST_THE_END, cause=("in.bin", PAST_ITS_END))


ONES_TO_THE_LIMIT = b"\x21" * READ_LIMIT
# (name, stream, --check's exit status, its line among several): 0 for a
# stream that nibdec decodes without a warning, 1 for one it refuses, 2 for
# one it decodes with a warning: cut short, without an end marker, or with
# bytes after it.
CHECKS = [
    ("whole_stream", "4A BE 20", CLEAN, "ok"),
    ("trailing_bytes", "4A BE 20 FF", WARNED,
     "warning: in goes on for 1 bytes after the end of the stream (is it a stream?)"),
    ("bad_distance", "2A 82 00", REFUSED, "refused: Corrupt stream: back-reference reaches before the start of the output"),
    ("output_overflow", "7F FF FF FF FF E0", REFUSED, "refused: Corrupt stream: decoded data exceeds 65536 bytes"),
    ("no_end_marker", "2A", WARNED, "warning: in ends without an end marker (is the file cut short?)"),
    ("empty", "", WARNED, "warning: in ends without an end marker (is the file cut short?)"),
    ("cut_short", "61", WARNED,
     "warning: in ends inside a token; its missing nibbles were decoded as 0 (is the file cut short?)"),
    ("limit_reached_without_end_marker", ONES_TO_THE_LIMIT, WARNED,
     "warning: in ends without an end marker (is the file cut short?)"),
    ("end_marker_after_the_limit", ONES_TO_THE_LIMIT + b"\x00", CLEAN, "ok"),
    ("stream_too_long", ONES_TO_THE_LIMIT + b"\x21", REFUSED,
     "refused: Stream too long: no end marker in the first 131069 bytes"),
]


def write_check(t, name, stream):
    t.write(name, stream if isinstance(stream, bytes) else bytes.fromhex(stream))


@case()
def check_gives_the_verdict_and_prints_nothing(t):
    """One IN: nothing printed, the verdict in the exit status; with
    --strict a warning is a refusal."""
    for name, stream, status, _ in CHECKS:
        write_check(t, "in.nib", stream)
        try:
            t.expect(["--check", "in.nib"], status, "")
            t.expect(["--check", "--strict", "in.nib"], REFUSED if status == WARNED else status, "")
        except Exception as failure:
            raise type(failure)(f"{name}: {failure}") from failure


@case()
def check_of_several_files_says_each_and_exits_with_the_worst(t):
    """Several INs: a line each, in nibdec's words, and the worst status:
    a file that cannot be read, then a refusal, then a warning."""
    names = []
    for name, stream, _, _ in CHECKS:
        write_check(t, f"{name}.nib", stream)
        names.append(f"{name}.nib")
    lines = "".join(f"{name}.nib: {line}\n" for name, _, _, line in CHECKS)
    t.expect(["--check"] + names, REFUSED, lines)
    clean = [f"{name}.nib" for name, _, status, _ in CHECKS if status == CLEAN]
    warned = [f"{name}.nib" for name, _, status, _ in CHECKS if status == WARNED]
    t.expect(["--check"] + clean, CLEAN, "".join(f"{name}: ok\n" for name in clean))
    t.expect(["--check"] + clean + warned[:1], WARNED,
             "".join(f"{name}: ok\n" for name in clean) + f"{warned[0]}: " + dict(
                 (f"{n}.nib", line) for n, _, _, line in CHECKS)[warned[0]] + "\n")
    t.expect(["--check", "--strict"] + clean + warned[:1], REFUSED,
             "".join(f"{name}: ok\n" for name in clean) + f"{warned[0]}: refused: " + dict(
                 (f"{n}.nib", line) for n, _, _, line in CHECKS)[warned[0]].removeprefix("warning: ") + "\n")
    # A file that cannot be read is said on standard error, and the others
    # are judged still.
    t.expect(["--check", "missing.nib"] + clean, TROUBLE, "".join(f"{name}: ok\n" for name in clean),
             cause=("missing.nib", errno.ENOENT))


@case("posix")
def dash_is_standard_input(t):
    result = subprocess.run(t.emulator + [t.program, "-"], input=bytes.fromhex("4A BE 20"), capture_output=True,
                            timeout=60, check=False)
    check((result.returncode, result.stdout.decode()) == (0, LISTING + SUMMARY),
          f"-: status {result.returncode}, stdout {result.stdout[:200]!r}")
    result = subprocess.run(t.emulator + [t.program, "--check", "-"], input=bytes.fromhex("4A BE 20 FF"),
                            capture_output=True, timeout=60, check=False)
    check((result.returncode, result.stdout) == (WARNED, b""), f"--check -: status {result.returncode}")


@case("posix")
def messages_go_to_standard_error_where_standard_output_is_in(t):
    # Standard output appends to IN itself: the message stays out of it.
    t.write("in.nib", bytes.fromhex("4A BE 20"))
    with open(t.path("in.nib"), "ab") as same:
        t.expect(["--offset", "9", "in.nib"], TROUBLE, b"", OFFSET_PAST_THE_END, cause=("in.nib", PAST_ITS_END),
                 output_to=same)
    check(t.read("in.nib") == bytes.fromhex("4A BE 20"), "a message went into IN")


@case("posix")
def full_standard_output(t):
    # The listing cannot be written: said on standard error, exit status 3.
    t.write("in.nib", bytes.fromhex("4A BE 20"))
    with open("/dev/full", "wb") as full:
        result = subprocess.run(t.emulator + [t.program, "in.nib"], cwd=t.directory, stdin=subprocess.DEVNULL,
                                stdout=full, stderr=subprocess.PIPE, timeout=60, check=False)
    check(result.returncode == TROUBLE, f"exit status {result.returncode}, expected {TROUBLE}")
    check(result.stderr == (CANT_WRITE + t.cause_line("stdout", errno.ENOSPC)).encode(), f"stderr {result.stderr!r}")


def smallest_address_space(t, *args):
    """The smallest address space, to 2 MiB, in which nibdump runs with
    `args` and exits with status 0, as limits for run()."""
    for mebibytes in range(4, 129, 2):
        limits = {resource.RLIMIT_AS: mebibytes << 20}
        if t.run(*args, limits=limits)[0] == 0:
            return limits
    raise Failure(f"nibdump {' '.join(args)} did not run in 128 MiB of address space")


@case("posix")
def out_of_memory(t):
    # The smallest address space in which a short stream is listed is too
    # small to hold an IN of 256 MiB (a sparse file, which reads as zeros).
    if t.instrumented:
        raise Skip("a sanitizer or an emulator needs far more address space than nibdump")
    t.write("short.nib", bytes.fromhex("4A BE 20"))
    with open(t.path("huge.nib"), "wb") as f:
        f.truncate(256 << 20)
    limits = smallest_address_space(t, "short.nib")
    t.expect(["huge.nib"], TROUBLE, OUT_OF_MEMORY, cause=("huge.nib", "Cannot allocate memory"), limits=limits)


def zeros_summary(size, offset=0):
    """The summary of an IN of `size` zero bytes from byte `offset` on, at
    least three: an end marker, its pad nibble, and the trailing bytes."""
    trailing = size - offset - 1
    return (f"# nibdump listing: {size - offset} bytes of IN from byte {offset}\n"
            f"warning: {trailing} trailing bytes follow the end marker, from byte 1 on; nibdec decodes none of them\n"
            "summary: literal_runs=0 back_references=0 end_markers=1\n"
            "summary: token_nibbles=1 code_nibbles=0 literal_nibbles=0 pad_nibbles=1 missing_nibbles=0\n"
            f"summary: stream_bytes=1 trailing_bytes={trailing} end_marker=0\n"
            "summary: decoded_nibbles=0 decoded_bytes=0 ratio=0.000\n"
            "summary: margin=1\n"
            "summary: verdict=decodes\n")


def zeros_through_a_fifo(t, name, size):
    """Makes the FIFO `name` and writes `size` zero bytes into it from a
    thread, once a reader opens it, in blocks; a reader that stops early
    ends the writing. Returns the thread."""
    os.mkfifo(t.path(name))

    def feed():
        block = bytes(1 << 20)
        try:
            with open(t.path(name), "wb") as fifo:
                for start in range(0, size, len(block)):
                    fifo.write(block[:size - start])
        except BrokenPipeError:
            pass

    thread = threading.Thread(target=feed, daemon=True)
    thread.start()
    return thread


HUGE = 300 << 20


@case("posix")
def summary_and_check_of_a_huge_input_hold_only_what_nibdec_reads(t):
    """An IN of 300 MiB, a sparse file and a FIFO, that starts with an end
    marker: --summary counts its trailing bytes and --check gives its
    verdict, skipping to --offset N by a seek or by reading, in the address
    space that a small IN of one trailing byte past what nibdec reads
    takes, which is far too small to hold IN."""
    if t.instrumented:
        raise Skip("a sanitizer or an emulator needs far more address space than nibdump")
    small = READ_LIMIT + 2
    t.write("small.nib", bytes(small))
    t.expect(["--summary", "small.nib"], 0, zeros_summary(small))
    limits = smallest_address_space(t, "--summary", "small.nib")
    limits = {resource.RLIMIT_AS: limits[resource.RLIMIT_AS] + (4 << 20)}
    check(limits[resource.RLIMIT_AS] < HUGE // 8, f"a small IN took {limits[resource.RLIMIT_AS] >> 20} MiB")
    with open(t.path("huge.nib"), "wb") as f:
        f.truncate(HUGE)
    offset = 200 << 20
    runs = [(["--summary"], 0, zeros_summary(HUGE)),
            (["--check"], WARNED, ""),
            (["--summary", "--offset", str(offset)], 0, zeros_summary(HUGE, offset)),
            (["--check", "--offset", str(HUGE - 1)], CLEAN, ""),
            (["--summary", "--offset", str(HUGE + 1)], TROUBLE, OFFSET_PAST_THE_END)]
    for args, status, stdout in runs:
        for name in ["huge.nib", "huge.fifo"]:
            feeder = zeros_through_a_fifo(t, name, HUGE) if name.endswith(".fifo") else None
            cause = (name, PAST_ITS_END) if status == TROUBLE else None
            try:
                t.expect(args + [name], status, stdout, cause=cause, limits=limits)
            except Failure as failure:
                raise Failure(f"{name} {' '.join(args)}: {failure}") from failure
            if feeder:
                feeder.join(timeout=10)
                os.remove(t.path(name))


def corpus_streams(t):
    """The streams of the corpus: nibenc's of each file of bench/corpus,
    the example, and two largest reads, one cut off by the end of the
    read and one that ends in an end marker (the listing fuzz target's
    replay has every other seed). Under a sanitizer or an emulator, where
    compressing the corpus takes minutes, the example and the largest
    reads only: the other builds run the programs on the same sources."""
    corpus = os.path.join(SOURCE, "bench", "corpus")
    for name in sorted(os.listdir(corpus)):
        if name.endswith((".py", ".md")) or t.instrumented:
            continue
        status, stdout, _ = t.run_other("nibenc", os.path.join(corpus, name), "stream.nib")
        check(status == 0, f"nibenc {name}: {stdout!r}")
        yield name, t.read("stream.nib")
    with open(os.path.join(SOURCE, "examples", "sample.nib"), "rb") as f:
        yield "sample.nib", f.read()
    for shape in ["long_match_length", "end_marker"]:
        yield f"largest read ending in {shape}", t.largest_read(shape, 5)


@case()
def nibasm_rebuilds_every_stream_of_the_corpus_from_its_listing(t):
    for name, stream in corpus_streams(t):
        t.write("in.nib", stream)
        for options in [[], ["--code"]]:
            status, listing, _ = t.run("in.nib", *options)
            check(status == 0, f"{name}: nibdump {options} exited with {status}")
            t.write("in.lst", listing)
            status, stdout, _ = t.run_other("nibasm", "in.lst", "out.nib")
            check(status == 0 and stdout == b"", f"{name}: nibasm said {stdout[:200]!r} with status {status}")
            check(t.read("out.nib") == stream, f"{name}: nibasm {options} did not give back the stream")


if __name__ == "__main__":
    sys.exit(main(__doc__.splitlines()[0], cases, Context))
