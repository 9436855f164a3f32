"""What the command-line tests of both programs share: a registry of cases,
a context that runs a program in a fresh temporary directory, the cases
both programs go through alike (register_shared_cases, from a table of each
program's messages), and the command line of each test script:

    SCRIPT --list [--platform P]
    SCRIPT --program PATH [--emulator CMD] [--platform P] [--other NAME=PATH ...] CASE

Each case runs in a fresh temporary directory with relative paths, so the
same cases also serve a Windows build run under an emulator. On Windows
standard output is text: every line break is CR LF.
"""

import argparse
import dataclasses
import os
import subprocess
import tempfile


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Registry:
    def __init__(self):
        self.cases = {}

    def case(self, *platforms):
        """Registers a case; with platforms given, it runs only on those."""
        def register(function):
            self.cases[function.__name__] = (function, platforms)
            return function
        return register


class Context:
    def __init__(self, program, emulator, platform, directory, others):
        self.program = program
        self.emulator = emulator
        self.platform = platform
        self.directory = directory
        self.others = others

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

    def run_program(self, program, *args):
        result = subprocess.run(self.emulator + [program, *args], cwd=self.directory,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=120, check=False)
        return result.returncode, result.stdout

    def run(self, *args):
        return self.run_program(self.program, *args)

    def expect(self, args, status, stdout):
        actual_status, actual_stdout = self.run(*args)
        if self.platform == "windows":
            stdout = stdout.replace("\n", "\r\n")
        check(actual_stdout == stdout.encode(), f"stdout {actual_stdout!r}, expected {stdout.encode()!r}")
        check(actual_status == status, f"exit status {actual_status}, expected {status}")


@dataclasses.dataclass(frozen=True)
class Program:
    """One program's side of the shared cases: its messages, an input it
    accepts, the names its files go by in a case, and whether a failed run
    leaves OUT as it was (when it does not, what it leaves is not checked)."""
    usage: str
    same_file: str
    accepted_input: bytes
    in_name: str
    out_name: str
    failed_run_leaves_out_alone: bool
    cant_open_in: str = "Can't open in\n\n"
    cant_create_out: str = "Can't create/open out\n\n"
    cant_read_in: str = "Can't read in\n"
    cant_write_out: str = "Can't write out\n"


OLD = b"old contents, left alone by a failed run"


def fails_leaving_output(t, program, args, stdout):
    """Runs `program` with `args`, which must fail printing `stdout`; where
    the program leaves OUT alone on failure, checks that it did."""
    if program.failed_run_leaves_out_alone:
        t.write(program.out_name, OLD)
    t.expect(args, 1, stdout)
    if program.failed_run_leaves_out_alone:
        check(t.read(program.out_name) == OLD, "a failed run changed the output")


def register_shared_cases(registry, program):
    """Registers the cases that both programs go through alike, with
    `program`'s messages and files."""
    case = registry.case
    p = program

    @case()
    def usage_for_any_other_argument_count_touches_no_file(t):
        t.write(p.in_name, p.accepted_input)
        for args in [[], [p.in_name], [p.in_name, p.out_name, "extra"]]:
            t.expect(args, 1, p.usage)
            check(not t.exists(p.out_name), f"the usage path with {args} created the output")

    @case()
    def missing_input_creates_no_output(t):
        t.expect(["missing.in", p.out_name], 1, p.cant_open_in + p.usage)
        check(not t.exists(p.out_name), "a missing input still created the output")

    @case()
    def output_in_a_missing_directory(t):
        t.write(p.in_name, p.accepted_input)
        t.expect([p.in_name, os.path.join("no-such-directory", p.out_name)], 1, p.cant_create_out + p.usage)

    @case("posix")
    def directory_as_input_cannot_be_read(t):
        os.mkdir(t.path("folder"))
        fails_leaving_output(t, p, ["folder", p.out_name], p.cant_read_in)

    @case("windows")
    def directory_as_input_cannot_be_opened(t):
        os.mkdir(t.path("folder"))
        fails_leaving_output(t, p, ["folder", p.out_name], p.cant_open_in + p.usage)

    @case("posix")
    def full_device_as_output(t):
        t.write(p.in_name, p.accepted_input)
        t.expect([p.in_name, "/dev/full"], 1, p.cant_write_out)

    @case()
    def same_file_by_identity_is_refused(t):
        """IN a file and OUT the same file under each of its aliases: the
        path itself, spelt otherwise, a hard link and a symbolic link. Each
        run must refuse and keep IN."""
        t.write("x.in", p.accepted_input)
        os.mkdir(t.path("sub"))
        os.link(t.path("x.in"), t.path("hard.in"))
        os.symlink("x.in", t.path("soft.in"))
        for out in ["x.in", os.path.join(".", "x.in"), os.path.join("sub", "..", "x.in"), "hard.in", "soft.in"]:
            t.expect(["x.in", out], 1, p.same_file + p.usage)
            check(t.read("x.in") == p.accepted_input, f"out = {out} changed the input")


def main(description, registry, context_type=Context):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--list", action="store_true", help="print the names of the cases for this platform")
    parser.add_argument("--program", help="the program under test")
    parser.add_argument("--emulator", default="", help="a ;-separated command to run the programs with")
    parser.add_argument("--platform", choices=["posix", "windows"], default="posix")
    parser.add_argument("--other", action="append", default=[], metavar="NAME=PATH",
                        help="another program a case uses, by name")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()

    cases = registry.cases
    runnable = [name for name, (_, platforms) in cases.items() if not platforms or args.platform in platforms]
    if args.list:
        print("\n".join(runnable))
        return 0
    if args.case not in runnable or not args.program:
        parser.error(f"a --program and one of the cases: {', '.join(runnable)}")

    emulator = [part for part in args.emulator.split(";") if part]
    others = dict(other.split("=", 1) for other in args.other)
    others = {name: os.path.abspath(path) for name, path in others.items()}
    with tempfile.TemporaryDirectory(prefix="cli-test-") as directory:
        try:
            context = context_type(os.path.abspath(args.program), emulator, args.platform, directory, others)
            cases[args.case][0](context)
        except Failure as failure:
            print(f"FAIL {args.case}: {failure}")
            return 1
    print(f"ok {args.case}")
    return 0
