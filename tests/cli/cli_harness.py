"""What the command-line tests of both programs share: a registry of cases,
a context that runs a program in a fresh temporary directory, and the
command line of each test script:

    SCRIPT --list [--platform P]
    SCRIPT --program PATH [--emulator CMD] [--platform P] [--other NAME=PATH ...] CASE

Each case runs in a fresh temporary directory with relative paths, so the
same cases also serve a Windows build run under an emulator. On Windows
standard output is text: every line break is CR LF.
"""

import argparse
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


    def refuses_same_file(self, data, stdout):
        """Runs the program with IN a file and OUT the same file under each
        of its aliases: the path itself, spelt otherwise, a hard link and a
        symbolic link. Each run must print `stdout`, fail and keep IN."""
        self.write("x.in", data)
        os.mkdir(self.path("sub"))
        os.link(self.path("x.in"), self.path("hard.in"))
        os.symlink("x.in", self.path("soft.in"))
        for out in ["x.in", os.path.join(".", "x.in"), os.path.join("sub", "..", "x.in"), "hard.in", "soft.in"]:
            self.expect(["x.in", out], 1, stdout)
            check(self.read("x.in") == data, f"out = {out} changed the input")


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
