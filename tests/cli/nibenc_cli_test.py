#!/usr/bin/env python3
"""Runs the built nibenc as a process and checks what a user sees: standard
output to the byte, the exit status, and the files left behind; with
--other nibdec=PATH, also that nibdec turns each stream back into its input.
The command line, and how each case runs, are those of cli_harness.py.
"""

import os
import random
import resource
import subprocess
import sys

from cli_harness import OLD, REFUSED, Failure, Program, Registry, Skip, check, fails_leaving_output, main, register_shared_cases

USAGE_AFTER_NAME = (
    " [--margin] in out\n"
    "\n"
    "  in        the file to compress, at most 65536 bytes (- for standard input)\n"
    "  out       the file to write the compressed stream to, created or replaced\n"
    "            (- for standard output)\n"
    "  --margin  then print the stream's margin for decoding in place\n"
)
SAME_FILE = "Can't compress a file onto itself: in and out are the same file\n\n"
TOO_LARGE = "Input too large: nibenc compresses at most 65536 bytes\n"
OUT_OF_MEMORY = "Out of memory\n"

LIMIT = 65536
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CORPUS = os.path.join(SOURCE, "bench", "corpus")
EXAMPLES = os.path.join(SOURCE, "examples")

INCOMPRESSIBLE = random.Random(5).randbytes(LIMIT)

NIBENC = Program(name="nibenc", usage_after_name=USAGE_AFTER_NAME, same_file=SAME_FILE,
                 accepted_input=b"data to keep", large_input=INCOMPRESSIBLE, refused_input=bytes(LIMIT + 1),
                 refusal=TOO_LARGE, refusal_reason=f"{LIMIT + 1} bytes, more than the {LIMIT} that nibenc compresses",
                 in_name="in.bin", out_name="out.nib")

cases = Registry()
case = cases.case
register_shared_cases(cases, NIBENC)


def round_trip(t, data):
    """Compresses `data` with nibenc, decodes the stream with nibdec, and
    returns the stream."""
    t.write("in.bin", data)
    t.write("out.nib", OLD)
    t.expect(["in.bin", "out.nib"], 0, "")
    status, stdout, _ = t.run_other("nibdec", "out.nib", "back.bin")
    check(status == 0 and stdout == b"", f"nibdec said {stdout!r} with status {status}")
    check(t.read("back.bin") == data, f"nibdec gave back {t.read('back.bin')[:32]!r}..., expected {data[:32]!r}...")
    return t.read("out.nib")


@case()
def input_over_the_limit_is_refused_and_writes_nothing(t):
    """The reason names the size: from a file's size, or counted through
    a pipe, past the bytes read."""
    for size in [LIMIT + 1, 3 * LIMIT + 5]:
        t.write("in.bin", bytes(size))
        fails_leaving_output(t, ["in.bin", "out.nib"], TOO_LARGE, status=REFUSED,
                             cause=("in.bin", f"{size} bytes, more than the {LIMIT} that nibenc compresses"))
    if t.platform == "posix":
        result = subprocess.run(t.emulator + [t.program, "-", "out.nib"], input=bytes(3 * LIMIT + 5),
                                capture_output=True, cwd=t.directory, timeout=60, check=False)
        reason = f"{3 * LIMIT + 5} bytes, more than the {LIMIT} that nibenc compresses"
        check((result.returncode, result.stdout, result.stderr) == (REFUSED, t.text(TOO_LARGE),
                                                                    t.text(t.cause_line("stdin", reason))),
              f"from a pipe: status {result.returncode}, stdout {result.stdout!r}, stderr {result.stderr!r}")


@case()
def margin_is_printed_after_the_stream(t):
    """The same stream, then its margin for decoding in place: "AB AB AB"
    is a literal run of AB and a back-reference of 4 nibbles at distance
    2, whose third nibble starts byte 2 of the output while byte 2 of the
    stream still holds the end marker, to be read: one byte more."""
    t.write("in.bin", bytes.fromhex("AB AB AB"))
    t.write("out.nib", OLD)
    t.expect(["--margin", "in.bin", "out.nib"], 0, "margin 1\n")
    check(t.read("out.nib") == bytes.fromhex("4A BE 20"), f"--margin wrote {t.read('out.nib')!r}")


@case("posix")
def dash_is_standard_input_and_output(t):
    """`-` is standard input as IN and standard output as OUT, through
    pipes both ways."""
    result = subprocess.run(t.emulator + [t.program, "-", "-"], input=bytes.fromhex("AB AB AB"), capture_output=True,
                            timeout=60, check=False)
    check((result.returncode, result.stdout, result.stderr) == (0, bytes.fromhex("4A BE 20"), b""),
          f"- -: status {result.returncode}, stdout {result.stdout!r}, stderr {result.stderr!r}")


@case()
def writes_the_smallest_stream_for_a_known_input(t):
    check(round_trip(t, bytes.fromhex("AB AB AB")) == bytes.fromhex("4A BE 20"), "not the 6-nibble stream")


@case()
def round_trips_small_and_binary_inputs(t):
    # Empty, one byte, and CR LF, LF and Ctrl-Z, which a text mode would change.
    for data in [b"", b"\x00", bytes.fromhex("0D 0A 1A 0A 0D 0A 1A 0A")]:
        round_trip(t, data)


@case()
def round_trips_the_largest_input(t):
    data = bytes((i * 7 // 5) % 256 for i in range(LIMIT))
    stream = round_trip(t, data)
    check(len(stream) < LIMIT // 4, f"a repetitive input compressed only to {len(stream)} bytes")


@case()
def round_trips_the_corpus(t):
    for name in sorted(os.listdir(CORPUS)):
        with open(os.path.join(CORPUS, name), "rb") as f:
            round_trip(t, f.read())


@case()
def the_shipped_sample_is_a_smallest_stream_of_its_text(t):
    # Streams of the same smallest size may differ; their size may not.
    with open(os.path.join(EXAMPLES, "sample.txt"), "rb") as f:
        text = f.read()
    with open(os.path.join(EXAMPLES, "sample.nib"), "rb") as f:
        sample = f.read()
    check(len(round_trip(t, text)) == len(sample), "nibenc's stream and the shipped one differ in size")
    t.write("sample.nib", sample)
    status, _, _ = t.run_other("nibdec", "sample.nib", "sample.txt")
    check(status == 0 and t.read("sample.txt") == text, "the shipped sample does not decode to its text")


@case("posix")
def out_of_memory_is_a_failure_that_leaves_output(t):
    # The smallest address space in which a small input compresses is too
    # small for the largest input, which needs more than 10 MiB more.
    if t.instrumented:
        raise Skip("a sanitizer or an emulator needs far more address space than nibenc")
    t.write("small.bin", b"a small input")
    t.write("in.bin", INCOMPRESSIBLE)
    for mebibytes in range(4, 129, 2):
        limits = {resource.RLIMIT_AS: mebibytes << 20}
        if t.run("small.bin", "small.nib", limits=limits)[0] == 0:
            break
    else:
        raise Failure("nibenc did not run in 128 MiB of address space")
    fails_leaving_output(t, ["in.bin", "out.nib"], OUT_OF_MEMORY, cause=("in.bin", "Cannot allocate memory"),
                         limits=limits)


if __name__ == "__main__":
    sys.exit(main(__doc__.splitlines()[0], cases))
