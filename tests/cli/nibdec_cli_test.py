#!/usr/bin/env python3
"""Runs the built nibdec as a process and checks what a user sees: standard
output to the byte, the exit status, and the files left behind.

    nibdec_cli_test.py --list [--platform P]
    nibdec_cli_test.py --program PATH [--emulator CMD] [--platform P] CASE

Each case runs in a fresh temporary directory with relative paths, so the
same cases also serve a Windows build run under an emulator. On Windows
standard output is text: every line break is CR LF.
"""

import argparse
import os
import subprocess
import sys
import tempfile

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

CASES = {}


def case(*platforms):
    """Registers a case; with platforms given, it runs only on those."""
    def register(function):
        CASES[function.__name__] = (function, platforms)
        return function
    return register


class Context:
    def __init__(self, program, emulator, platform, directory):
        self.program = program
        self.emulator = emulator
        self.platform = platform
        self.directory = directory

    def path(self, name):
        return os.path.join(self.directory, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.lexists(self.path(name))

    def run(self, *args):
        result = subprocess.run(self.emulator + [self.program, *args], cwd=self.directory,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=120, check=False)
        return result.returncode, result.stdout

    def expect(self, args, status, stdout):
        actual_status, actual_stdout = self.run(*args)
        if self.platform == "windows":
            stdout = stdout.replace("\n", "\r\n")
        check(actual_stdout == stdout.encode(), f"stdout {actual_stdout!r}, expected {stdout.encode()!r}")
        check(actual_status == status, f"exit status {actual_status}, expected {status}")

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


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


@case()
def usage_with_no_arguments(t):
    t.expect([], 1, USAGE)


@case()
def usage_with_one_argument(t):
    t.write("in.nib", bytes.fromhex("4A BE 20"))
    t.expect(["in.nib"], 1, USAGE)


@case()
def usage_with_three_arguments_touches_no_file(t):
    t.write("in.nib", bytes.fromhex("4A BE 20"))
    t.expect(["in.nib", "out.bin", "extra"], 1, USAGE)
    check(not t.exists("out.bin"), "the usage path created the output")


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
    stream = bytes.fromhex("4A BE 20")
    t.write("x.nib", stream)
    os.mkdir(t.path("sub"))
    os.link(t.path("x.nib"), t.path("hard.nib"))
    os.symlink("x.nib", t.path("soft.nib"))
    for out in ["x.nib", os.path.join(".", "x.nib"), os.path.join("sub", "..", "x.nib"), "hard.nib", "soft.nib"]:
        t.expect(["x.nib", out], 1, SAME_FILE + USAGE)
        check(t.read("x.nib") == stream, f"out = {out} changed the input")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="print the names of the cases for this platform")
    parser.add_argument("--program", help="the nibdec executable")
    parser.add_argument("--emulator", default="", help="a ;-separated command to run the program with")
    parser.add_argument("--platform", choices=["posix", "windows"], default="posix")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()

    runnable = [name for name, (_, platforms) in CASES.items() if not platforms or args.platform in platforms]
    if args.list:
        print("\n".join(runnable))
        return 0
    if args.case not in runnable or not args.program:
        parser.error(f"a --program and one of the cases: {', '.join(runnable)}")

    emulator = [part for part in args.emulator.split(";") if part]
    with tempfile.TemporaryDirectory(prefix="nibdec-cli-") as directory:
        try:
            CASES[args.case][0](Context(os.path.abspath(args.program), emulator, args.platform, directory))
        except Failure as failure:
            print(f"FAIL {args.case}: {failure}")
            return 1
    print(f"ok {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
