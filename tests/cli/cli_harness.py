"""What the command-line tests of both programs share: a registry of cases,
a context that runs a program in a fresh temporary directory, the cases
both programs go through alike (register_shared_cases, from a table of each
program's messages), and the command line of each test script:

    SCRIPT --list [--platform P]
    SCRIPT --program PATH [--emulator CMD] [--platform P] [--other NAME=PATH ...] CASE

Each case runs in a fresh temporary directory with relative paths, so the
same cases also serve a Windows build run under an emulator. On Windows
standard output is text: every line break is CR LF. A case that cannot run
in this build (under a sanitizer, say) ends with SKIPPED, which ctest shows
as a skipped test.
"""

import argparse
import dataclasses
import os
import resource
import stat
import subprocess
import tempfile
import threading

SKIPPED = 77


class Failure(Exception):
    pass


class Skip(Exception):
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
    def __init__(self, program, emulator, platform, directory, others, instrumented):
        self.program = program
        self.emulator = emulator
        self.platform = platform
        self.directory = directory
        self.others = others
        # Run under a sanitizer or an emulator: such a process needs far more
        # address space than the program itself.
        self.instrumented = instrumented or bool(emulator)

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

    def run_program(self, program, *args, limits=None, timeout=120):
        """Runs `program` with `args`; `limits` maps resource limits
        (resource.RLIMIT_...) to the value the process gets."""
        def set_limits():
            for limit, value in (limits or {}).items():
                resource.setrlimit(limit, (value, value))
        try:
            result = subprocess.run(self.emulator + [program, *args], cwd=self.directory,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, timeout=timeout, check=False,
                                    preexec_fn=set_limits if limits else None)
        except subprocess.TimeoutExpired as timeout_expired:
            raise Failure(f"{program} {' '.join(args)} did not end within {timeout} s") from timeout_expired
        return result.returncode, result.stdout

    def run(self, *args, **options):
        return self.run_program(self.program, *args, **options)

    def expect(self, args, status, stdout, **options):
        """Runs the program and requires `status` and `stdout`: a text, whose
        line breaks are the platform's, or bytes, exactly."""
        actual_status, actual_stdout = self.run(*args, **options)
        if isinstance(stdout, str):
            stdout = (stdout.replace("\n", "\r\n") if self.platform == "windows" else stdout).encode()
        check(actual_stdout == stdout, f"stdout {actual_stdout[:64]!r}, expected {stdout[:64]!r}")
        check(actual_status == status, f"exit status {actual_status}, expected {status}")

    def feed_fifo(self, name, data, hold):
        """Makes the FIFO `name` and writes `data` into it from a thread, as
        soon as a reader opens it. The first `hold` bytes go in at once; the
        thread then keeps the FIFO open, with the rest unwritten, until
        done() is called on what this returns, and writes the rest only then.
        A reader that wants more than `hold` bytes waits meanwhile."""
        os.mkfifo(self.path(name))
        finished = threading.Event()

        def feed():
            try:
                with open(self.path(name), "wb") as fifo:
                    fifo.write(data[:hold])
                    fifo.flush()
                    if len(data) > hold:
                        finished.wait()
                        fifo.write(data[hold:])
            except BrokenPipeError:
                pass  # the reader read no further

        thread = threading.Thread(target=feed, daemon=True)
        thread.start()

        class Feeder:
            @staticmethod
            def done():
                finished.set()
                thread.join(timeout=10)
        return Feeder()


@dataclasses.dataclass(frozen=True)
class Program:
    """One program's side of the shared cases: its messages, an input it
    accepts, one whose output is over 8 KiB, and the names its files go by
    in a case."""
    usage: str
    same_file: str
    accepted_input: bytes
    large_input: bytes
    in_name: str
    out_name: str
    cant_open_in: str = "Can't open in\n\n"
    cant_create_out: str = "Can't create/open out\n\n"
    cant_read_in: str = "Can't read in\n"
    cant_write_out: str = "Can't write out\n"


OLD = b"old contents, longer than what the runs write, to be kept or replaced"


def fails_leaving_output(t, args, stdout, **options):
    """Runs the program with `args` (the last of them OUT), which must fail
    printing `stdout` and leave OUT as it was: first with OUT holding other
    data, which must stay, then with OUT missing, which must stay missing."""
    out = args[-1]
    t.write(out, OLD)
    t.expect(args, 1, stdout, **options)
    check(t.read(out) == OLD, "a failed run changed the output")
    os.remove(t.path(out))
    t.expect(args, 1, stdout, **options)
    check(not t.exists(out), "a failed run left an output behind")


def fails_removing_output(t, args, stdout, **options):
    """Runs the program with `args` (the last of them OUT), which must fail
    part way through the write, printing `stdout`, and remove OUT, whether
    it existed before or not."""
    out = args[-1]
    t.write(out, OLD)
    t.expect(args, 1, stdout, **options)
    check(not t.exists(out), "a failed write left a partial output where one existed")
    t.expect(args, 1, stdout, **options)
    check(not t.exists(out), "a failed write left a partial output")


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
        fails_leaving_output(t, ["folder", p.out_name], p.cant_read_in)

    @case("windows")
    def directory_as_input_cannot_be_opened(t):
        os.mkdir(t.path("folder"))
        fails_leaving_output(t, ["folder", p.out_name], p.cant_open_in + p.usage)

    @case("posix")
    def full_device_as_output_is_written_and_kept(t):
        # Not a regular file: written as any file, and neither emptied nor
        # removed, whether named itself or through a link.
        t.write(p.in_name, p.accepted_input)
        os.symlink("/dev/full", t.path("full-link"))
        for out in ["/dev/full", t.path("full-link")]:
            t.expect([p.in_name, out], 1, p.cant_write_out)
            check(stat.S_ISCHR(os.stat(out).st_mode), f"{out} is no longer the device")
        check(os.path.islink(t.path("full-link")), "the link to /dev/full is gone")

    @case("posix")
    def output_through_a_symbolic_link(t):
        # The file that the link names is replaced, or created where it is
        # missing, as a plain OUT would be; the link stays.
        t.write(p.in_name, p.accepted_input)
        t.expect([p.in_name, "plain.out"], 0, "")
        t.write("target.out", OLD)
        os.symlink("target.out", t.path("link.out"))
        os.symlink("missing.out", t.path("dangling.out"))
        for link, target in [("link.out", "target.out"), ("dangling.out", "missing.out")]:
            t.expect([p.in_name, link], 0, "")
            check(os.path.islink(t.path(link)), f"{link} is no longer a link")
            check(t.read(target) == t.read("plain.out"), f"{target}, through {link}, does not hold the output")

    @case()
    def null_device_as_output(t):
        t.write(p.in_name, p.accepted_input)
        t.expect([p.in_name, os.devnull], 0, "")

    @case("posix")
    def failed_write_removes_a_regular_output(t):
        # Over the file size limit the write fails part way: no part of the
        # output may stay to be taken for a whole one.
        t.write(p.in_name, p.large_input)
        fails_removing_output(t, [p.in_name, p.out_name], p.cant_write_out,
                              limits={resource.RLIMIT_FSIZE: 8192})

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
    parser.add_argument("--instrumented", action="store_true",
                        help="the programs are built with a sanitizer")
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
            context = context_type(os.path.abspath(args.program), emulator, args.platform, directory, others,
                                   args.instrumented)
            cases[args.case][0](context)
        except Failure as failure:
            print(f"FAIL {args.case}: {failure}")
            return 1
        except Skip as skip:
            print(f"skipped {args.case}: {skip}")
            return SKIPPED
    print(f"ok {args.case}")
    return 0
