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
import contextlib
import dataclasses
import errno
import fcntl
import os
import resource
import shutil
import signal
import stat
import subprocess
import tempfile
import threading
import time

SKIPPED = 77

# The programs' exit statuses.
CLEAN, REFUSED, WARNED, TROUBLE = 0, 1, 2, 3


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
    def __init__(self, program, emulator, platform, directory, others, instrumented, version, others_emulator=None):
        self.program = program
        self.version = version
        self.emulator = emulator
        # The other programs (run_other) make or check a case's data: under
        # qemu or wine as the program is, where they are another processor's
        # or system's, but not under valgrind, which checks the program
        # under test (the others' own tests check them under it).
        self.others_emulator = emulator if others_emulator is None else others_emulator
        self.under_valgrind = bool(emulator) and os.path.basename(emulator[0]) == "valgrind"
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

    def run_program(self, program, *args, limits=None, timeout=120, output_to=subprocess.PIPE, user=None,
                    emulator=None):
        """Runs `program` with `args`, under `emulator` (by default the
        program's), and returns its exit status (minus the signal that
        ended it), standard output and standard error. `limits` maps
        resource limits (resource.RLIMIT_...) to the value the process
        gets; `output_to` is an open file for standard output instead of a
        pipe; `user` is a (uid, gid) to run as."""
        def prepare():
            for limit, value in (limits or {}).items():
                resource.setrlimit(limit, (value, value))
            if user:
                os.setgid(user[1])
                os.setuid(user[0])
        with self.reachable_by_others(program) if user else contextlib.nullcontext(program) as runnable:
            try:
                result = subprocess.run((self.emulator if emulator is None else emulator) + [runnable, *args],
                                        cwd=self.directory,
                                        stdin=subprocess.DEVNULL, stdout=output_to, stderr=subprocess.PIPE,
                                        timeout=timeout, check=False,
                                        preexec_fn=prepare if limits or user else None)
            except subprocess.TimeoutExpired as timeout_expired:
                raise Failure(f"{program} {' '.join(args)} did not end within {timeout} s") from timeout_expired
        return result.returncode, result.stdout or b"", result.stderr

    @staticmethod
    @contextlib.contextmanager
    def reachable_by_others(program):
        """A copy of `program` that any user may run, where the build tree
        may lie in a directory that only its owner can enter (a clone under
        /root, say); the copy is gone afterwards."""
        with tempfile.TemporaryDirectory(prefix="cli-program-") as directory:
            os.chmod(directory, 0o755)
            copy = os.path.join(directory, os.path.basename(program))
            shutil.copy2(program, copy)
            os.chmod(copy, 0o755)
            yield copy

    def run(self, *args, **options):
        return self.run_program(self.program, *args, **options)

    def run_other(self, name, *args, **options):
        """Runs the other program `name` (given as --other NAME=PATH)."""
        return self.run_program(self.others[name], *args, emulator=self.others_emulator, **options)

    def largest_read(self, shape, from_end):
        """The stream of the largest read that ends in the token `shape`
        `from_end` nibbles before its end, as the unit tests build it
        (tests/largest_read.h), from the program given as --other
        largest_read=PATH."""
        status, _, stderr = self.run_other("largest_read", shape, str(from_end), "largest_read.nib")
        check(status == 0, f"largest_read_fixture {shape} {from_end}: {stderr!r}")
        stream = self.read("largest_read.nib")
        os.remove(self.path("largest_read.nib"))
        return stream

    def text(self, text):
        """`text` as the program prints it: bytes as they are, a str with
        the platform's line breaks."""
        if isinstance(text, bytes):
            return text
        return (text.replace("\n", "\r\n") if self.platform == "windows" else text).encode()

    def cause_line(self, path, reason):
        """The line on standard error that names the file and why, after a
        failure: `reason` a text of the program's, or an errno, which is the
        system's text (on Windows, whatever it says)."""
        name = os.path.basename(self.program).removesuffix(".exe")
        if isinstance(reason, int):
            reason = None if self.platform == "windows" else os.strerror(reason)
        return f"{name}: {path}: " if reason is None else f"{name}: {path}: {reason}\n"

    def expect(self, args, status, stdout, stderr="", cause=None, **options):
        """Runs the program and requires `status`, `stdout` and `stderr`,
        each a text, whose line breaks are the platform's, or bytes, exactly;
        with `cause`, a (path, reason) of cause_line, that line after
        `stderr`. A path "IN" or "OUT" stands for the last but one or the
        last of `args`."""
        actual_status, actual_stdout, actual_stderr = self.run(*args, **options)
        stdout, stderr = self.text(stdout), self.text(stderr)
        if cause:
            path = {"IN": args[-2] if len(args) > 1 else None, "OUT": args[-1]}.get(cause[0], cause[0])
            line = self.text(self.cause_line(path, cause[1]))
            if not line.endswith(self.text("\n")):
                # A reason in the system's words, which are the platform's.
                check(actual_stderr.startswith(stderr + line) and actual_stderr.endswith(self.text("\n")),
                      f"stderr {actual_stderr[:96]!r}, expected {stderr + line!r} and a reason")
                actual_stderr = stderr + line
            stderr += line
        check(actual_stdout == stdout, f"stdout {actual_stdout[:64]!r}, expected {stdout[:64]!r} (stderr {actual_stderr[:64]!r}, status {actual_status})")
        check(actual_stderr == stderr, f"stderr {actual_stderr[:96]!r}, expected {stderr[:96]!r}")
        check(actual_status == status, f"exit status {actual_status}, expected {status}")

    def listing(self):
        """Every name in the directory and the directories below it."""
        names = []
        for directory, subdirectories, files in os.walk(self.directory):
            relative = os.path.relpath(directory, self.directory)
            names += [os.path.normpath(os.path.join(relative, name)) for name in subdirectories + files]
        return sorted(names)

    def wait_for_output(self, pid, timeout=20):
        """Waits until the process `pid` has a file of the directory open
        for OUT: the new file that is to replace OUT, or OUT itself."""
        deadline = time.monotonic() + timeout
        descriptors = f"/proc/{pid}/fd"
        while time.monotonic() < deadline:
            for descriptor in os.listdir(descriptors):
                try:
                    name = os.readlink(os.path.join(descriptors, descriptor))
                except FileNotFoundError:
                    continue
                if os.path.dirname(name) == os.path.realpath(self.directory) and not name.endswith(".fifo"):
                    return
            time.sleep(0.01)
        raise Failure(f"the program did not open OUT within {timeout} s")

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
    """One program's side of the shared cases: its name, its usage text
    after the name, its messages, an input it accepts, one whose output is
    over 8 KiB, one it refuses with `refusal`, and the names its files go
    by in a case."""
    name: str
    usage_after_name: str
    same_file: str
    accepted_input: bytes
    large_input: bytes
    refused_input: bytes
    refusal: str
    refusal_reason: str
    in_name: str
    out_name: str
    cant_open_in: str = "Can't open in\n\n"
    cant_create_out: str = "Can't create/open out\n\n"
    cant_read_in: str = "Can't read in\n"
    cant_write_out: str = "Can't write out\n"
    room_unknown: str = "Can't write out in place: the room for it can be neither reserved nor checked\n"
    damaged: str = "Can't write out, nor put back what it held: out is damaged\n"

    def usage(self, t):
        """The usage text, which names the program as the platform does."""
        suffix = ".exe" if t.platform == "windows" else ""
        return f"Usage:\n  {self.name}{suffix}{self.usage_after_name}"


OLD = b"old contents, longer than what the runs write, to be kept or replaced"
# The permission bits that an existing OUT keeps when it is replaced.
OLD_MODE = 0o640


class OutShape:
    """How OUT lies in its directory before a run: a regular file, a
    symbolic link to one, or a file with a second hard link. make() lays it
    out holding some data, with its other names in OUT's directory;
    check() requires that it still lies so and holds the data given, with
    its permission bits."""

    def __init__(self, name, platforms=("posix", "windows")):
        self.name = name
        self.platforms = platforms

    @staticmethod
    def beside(out, name):
        return os.path.join(os.path.dirname(out), name)

    def make(self, t, out, data):
        held = self.beside(out, "target.file") if self.name == "symbolic link" else out
        t.write(held, data)
        os.chmod(t.path(held), OLD_MODE)
        if self.name == "symbolic link":
            os.symlink("target.file", t.path(out))
        if self.name == "hard link":
            os.link(t.path(out), t.path(self.beside(out, "second.link")))

    def check(self, t, out, data, what):
        check(t.read(out) == data, f"{what}: OUT ({self.name}) holds {t.read(out)[:32]!r}..., not {data[:32]!r}...")
        check(stat.S_IMODE(os.stat(t.path(out)).st_mode) == OLD_MODE or t.platform == "windows",
              f"{what}: OUT ({self.name}) lost its permission bits")
        if self.name == "symbolic link":
            check(os.path.islink(t.path(out)) and os.readlink(t.path(out)) == "target.file",
                  f"{what}: OUT is no longer the symbolic link")
        if self.name == "hard link":
            check(os.path.samefile(t.path(out), t.path(self.beside(out, "second.link"))),
                  f"{what}: OUT and its second hard link are no longer one file")

    def remove(self, t, out):
        for name in [out, self.beside(out, "target.file"), self.beside(out, "second.link")]:
            if t.exists(name):
                os.remove(t.path(name))


OUT_SHAPES = [OutShape("regular file"), OutShape("symbolic link", ("posix",)), OutShape("hard link")]


def shapes_for(t):
    return [shape for shape in OUT_SHAPES if t.platform in shape.platforms]


def fails_leaving_output(t, args, stdout, stderr="", status=TROUBLE, cause=None, **options):
    """Runs the program with `args` (the last of them OUT), which must fail
    with `status` printing `stdout` and `stderr` (and the line of `cause`,
    as Context.expect has it) and leave OUT as it was, and nothing else
    behind: first with OUT holding other data, as each shape of OUT, which
    must keep it, then with OUT missing, named itself or by a symbolic
    link, which must stay missing."""
    out = args[-1]
    for shape in shapes_for(t):
        shape.make(t, out, OLD)
        before = t.listing()
        t.expect(args, status, stdout, stderr, cause, **options)
        shape.check(t, out, OLD, "a failed run")
        check(t.listing() == before, f"a failed run with OUT a {shape.name} left {t.listing()}, not {before}")
        shape.remove(t, out)
    missing = [out] + ([OutShape.beside(out, "link.to.missing")] if t.platform == "posix" else [])
    for name in missing:
        if name != out:
            os.symlink("missing.file", t.path(name))
        before = t.listing()
        t.expect(args[:-1] + [name], status, stdout, stderr, cause, **options)
        check(t.listing() == before, f"a failed run with OUT {name} missing left {t.listing()}, not {before}")
        if name != out:
            os.remove(t.path(name))


def succeeds_replacing_output(t, args, output, **options):
    """Runs the program with `args` (the last of them OUT), which must
    succeed silently and leave `output` in OUT, whatever its shape, and
    nothing else behind."""
    out = args[-1]
    for shape in shapes_for(t):
        shape.make(t, out, OLD)
        before = t.listing()
        t.expect(args, 0, "", **options)
        shape.check(t, out, output, "a run")
        check(t.listing() == before, f"a run with OUT a {shape.name} left {t.listing()}, not {before}")
        shape.remove(t, out)
    before = t.listing()
    t.expect(args, 0, "", **options)
    check(t.read(out) == output, "a new OUT does not hold the output")
    umask = os.umask(0)
    os.umask(umask)
    check(stat.S_IMODE(os.stat(t.path(out)).st_mode) == 0o666 & ~umask or t.platform == "windows",
          f"a new OUT has the permission bits {stat.S_IMODE(os.stat(t.path(out)).st_mode):o}, not 666 less the umask")
    check(t.listing() == sorted(before + [out]), f"a run with a new OUT left {t.listing()}")
    os.remove(t.path(out))


@contextlib.contextmanager
def mounted(t, kind, kib=1024):
    """A file system of `kind` (ext2, ext4) and `kib` KiB with no blocks
    kept for root, made in a file and mounted on the directory `kind` of the
    case, whose name this yields. Needs root, mkfs and loop devices."""
    if os.geteuid() != 0:
        raise Skip("needs root, to mount a file system")
    image, mount_point = t.path(f"{kind}.img"), t.path(kind)
    with open(image, "wb") as f:
        f.truncate(kib * 1024)
    os.mkdir(mount_point)
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "check": False}
    try:
        made = subprocess.run([f"mkfs.{kind}", "-q", "-F", "-m", "0", image], **quiet).returncode == 0
    except FileNotFoundError:
        made = False
    if not made or subprocess.run(["mount", "-o", "loop", image, mount_point], **quiet).returncode != 0:
        raise Skip(f"no {kind} file system can be made and mounted here")
    try:
        yield kind
    finally:
        if subprocess.run(["umount", mount_point], **quiet).returncode != 0:
            subprocess.run(["umount", "-l", mount_point], **quiet)
        os.rmdir(mount_point)
        os.remove(image)


def fill(path, leave):
    """Fills the file system of `path` with the file `path`, then frees
    `leave` bytes of it, so that a file can grow by about that much."""
    with open(path, "wb", buffering=0) as f:
        for block in [bytes(4096), bytes(512)]:
            try:
                while True:
                    f.write(block)
            except OSError:
                pass
        f.truncate(max(0, f.tell() - leave))


def run_traced(t, options, args):
    """Runs the program with `args` under strace with `options`, where
    strace can trace it: not under an emulator, and where it is installed."""
    strace = shutil.which("strace")
    if t.emulator or strace is None:
        raise Skip("needs strace, and the program run natively")
    # LeakSanitizer cannot run under ptrace: the rest of AddressSanitizer can.
    sanitizer = ["-E", f"ASAN_OPTIONS={os.environ.get('ASAN_OPTIONS', '')}:detect_leaks=0"]
    return t.run_program(strace, "-qq", *options, *sanitizer, "--", t.program, *args)


def run_injecting(t, injections, args):
    """Runs the program with `args`, each of `injections` (strace's
    -e inject=...) failing the system calls it names."""
    injected = [argument for injection in injections for argument in ["-e", f"inject={injection}"]]
    return run_traced(t, ["-o", os.devnull, *injected], args)


def register_shared_cases(registry, program):
    """Registers the cases that both programs go through alike, with
    `program`'s messages and files."""
    case = registry.case
    p = program

    @case()
    def usage_for_any_other_argument_list_touches_no_file(t):
        t.write(p.in_name, p.accepted_input)
        for args in [[], [p.in_name], [p.in_name, p.out_name, "extra"], ["--bogus"],
                     ["--help", p.in_name, p.out_name], ["-V", p.in_name, p.out_name]]:
            t.expect(args, TROUBLE, p.usage(t))
            check(not t.exists(p.out_name), f"the usage path with {args} created the output")

    @case()
    def help_and_version(t):
        for option in ["--help", "-h"]:
            t.expect([option], 0, p.usage(t))
        for option in ["--version", "-V"]:
            t.expect([option], 0, f"{p.name} {t.version}\n")
        check(t.listing() == [], f"--help and --version left {t.listing()}")

    @case()
    def missing_input_creates_no_output(t):
        t.expect(["missing.in", p.out_name], TROUBLE, p.cant_open_in + p.usage(t), cause=("missing.in", errno.ENOENT))
        check(not t.exists(p.out_name), "a missing input still created the output")

    @case()
    def output_in_a_missing_directory(t):
        t.write(p.in_name, p.accepted_input)
        t.expect([p.in_name, os.path.join("no-such-directory", p.out_name)], TROUBLE, p.cant_create_out + p.usage(t),
                 cause=("OUT", errno.ENOENT))

    @case("posix")
    def directory_as_input_cannot_be_read(t):
        os.mkdir(t.path("folder"))
        fails_leaving_output(t, ["folder", p.out_name], p.cant_read_in, cause=("folder", errno.EISDIR))

    @case("windows")
    def directory_as_input_cannot_be_opened(t):
        os.mkdir(t.path("folder"))
        fails_leaving_output(t, ["folder", p.out_name], p.cant_open_in + p.usage(t), cause=("folder", errno.EACCES))

    @case()
    def output_is_replaced(t):
        """Each shape of OUT gets the output: a regular file and a file
        with a second hard link, and the file a symbolic link leads to, or
        the one it names where that is missing; each keeps its permission
        bits, the link its target, the hard links their one file."""
        t.write(p.in_name, p.accepted_input)
        t.expect([p.in_name, "plain.out"], 0, "")
        output = t.read("plain.out")
        os.remove(t.path("plain.out"))
        succeeds_replacing_output(t, [p.in_name, p.out_name], output)
        if t.platform == "posix":
            os.symlink("missing.file", t.path("link.to.missing"))
            t.expect([p.in_name, "link.to.missing"], 0, "")
            check(os.path.islink(t.path("link.to.missing")) and t.read("missing.file") == output,
                  "a symbolic link to a missing file did not lead to the output")

    @case("posix")
    def output_in_a_directory_that_takes_no_new_file(t):
        """Where OUT may be written but its directory may not take a new
        file, OUT is written in place, whatever its shape; a write that
        cannot fit under the file size limit is found before OUT changes.
        Run as a user other than root, for whom the directory is closed."""
        t.write(p.in_name, p.accepted_input)
        t.write("large.in", p.large_input)
        t.expect([p.in_name, "plain.out"], 0, "")
        output = t.read("plain.out")
        os.remove(t.path("plain.out"))
        user = None
        if os.geteuid() == 0:
            user = (65534, 65534)
            os.chmod(t.directory, 0o755)
        fixed = t.path("fixed")
        os.mkdir(fixed)
        out = os.path.join("fixed", p.out_name)
        runs = [(p.in_name, 0, "", output, {}),
                ("large.in", TROUBLE, p.cant_write_out, OLD, {"limits": {resource.RLIMIT_FSIZE: 8192}})]
        for shape in shapes_for(t):
            for source, status, stdout, data, options in runs:
                shape.make(t, out, OLD)
                before = sorted(os.listdir(fixed))
                if user:
                    for name in before:
                        os.lchown(os.path.join(fixed, name), *user)
                os.chmod(fixed, 0o555)
                try:
                    cause = ("OUT", errno.EFBIG) if status else None
                    t.expect([source, out], status, stdout, cause=cause, user=user, **options)
                finally:
                    os.chmod(fixed, 0o755)
                shape.check(t, out, data, f"from {source} into a closed directory")
                check(sorted(os.listdir(fixed)) == before, f"the run left {sorted(os.listdir(fixed))}")
                shape.remove(t, out)

    @case("posix")
    def output_of_another_owner_keeps_its_owner(t):
        """An OUT that the user may write but does not own: a rename would
        give it to the user, so it is written in place and keeps its owner.
        Needs root, to make a file of another owner."""
        if os.geteuid() != 0:
            raise Skip("needs root, to make a file of another owner")
        t.write(p.in_name, p.accepted_input)
        t.expect([p.in_name, "plain.out"], 0, "")
        output = t.read("plain.out")
        os.remove(t.path("plain.out"))
        os.chmod(t.directory, 0o777)
        t.write(p.out_name, OLD)
        os.chmod(t.path(p.out_name), 0o666)
        t.expect([p.in_name, p.out_name], 0, "", user=(65534, 65534))
        check(t.read(p.out_name) == output, "OUT does not hold the output")
        check(os.stat(t.path(p.out_name)).st_uid == 0, "OUT changed its owner")
        check(sorted(t.listing()) == sorted([p.in_name, p.out_name]), f"the run left {t.listing()}")

    @case("posix")
    def full_file_system_leaves_output(t):
        """On a file system too small for the output (a tmpfs of 8 KiB,
        where the system lets the test mount one), a run fails before OUT
        changes, whatever its shape: the new file is removed, and an OUT
        written in place finds the disk full when it reserves the room."""
        small = t.path("small")
        os.mkdir(small)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8k", "tmpfs", small], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, check=False).returncode != 0:
            raise Skip("no tmpfs can be mounted here")
        try:
            t.write(p.in_name, p.large_input)
            fails_leaving_output(t, [p.in_name, os.path.join("small", p.out_name)], p.cant_write_out,
                                 cause=("OUT", errno.ENOSPC))
        finally:
            subprocess.run(["umount", "-l", small], check=False)

    @case("posix")
    def full_device_as_output_is_written_and_kept(t):
        # Not a regular file: written as any file, and neither emptied nor
        # removed, whether named itself or through a link.
        t.write(p.in_name, p.accepted_input)
        os.symlink("/dev/full", t.path("full-link"))
        for out in ["/dev/full", t.path("full-link")]:
            t.expect([p.in_name, out], TROUBLE, p.cant_write_out, cause=("OUT", errno.ENOSPC))
            check(stat.S_ISCHR(os.stat(out).st_mode), f"{out} is no longer the device")
        check(os.path.islink(t.path("full-link")), "the link to /dev/full is gone")

    @case()
    def null_device_as_output(t):
        t.write(p.in_name, p.accepted_input)
        t.expect([p.in_name, os.devnull], 0, "")

    @case("posix")
    def failed_write_leaves_output(t):
        # Over the file size limit the write fails part way: OUT must be
        # left whole, as the run found it.
        t.write(p.in_name, p.large_input)
        fails_leaving_output(t, [p.in_name, p.out_name], p.cant_write_out, cause=("OUT", errno.EFBIG),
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
            t.expect(["x.in", out], TROUBLE, p.same_file + p.usage(t), cause=("OUT", "the same file as in"))
            check(t.read("x.in") == p.accepted_input, f"out = {out} changed the input")

    @case("posix")
    def messages_stay_out_of_the_data(t):
        """Where standard output is IN or OUT itself, the same file, device
        or pipe, messages go to standard error; elsewhere to standard
        output, with nothing on standard error."""
        t.write(p.in_name, p.refused_input)
        t.write("same.in", p.accepted_input)
        refused = ("IN", p.refusal_reason)
        t.expect([p.in_name, p.out_name], REFUSED, p.refusal, cause=refused)
        # OUT is standard output, a pipe: a refusal prints nothing there.
        t.expect([p.in_name, "/dev/stdout"], REFUSED, b"", p.refusal, cause=refused)
        # Standard output is IN, appended to, and OUT: refused as IN and
        # OUT are one file, with IN unchanged by the message.
        with open(t.path("same.in"), "ab") as same:
            t.expect(["same.in", "/dev/stdout"], TROUBLE, b"", p.same_file + p.usage(t),
                     cause=("OUT", "the same file as in"), output_to=same)
        check(t.read("same.in") == p.accepted_input, "a message went into IN")
        # Standard output is IN alone.
        with open(t.path(p.in_name), "ab") as same:
            t.expect([p.in_name, p.out_name], REFUSED, b"", p.refusal, cause=refused, output_to=same)
        check(t.read(p.in_name) == p.refused_input, "a message went into IN")
        # Standard output is OUT, a regular file, which the run replaces.
        t.write("stdout.out", OLD)
        with open(t.path("stdout.out"), "ab") as same:
            t.expect([p.in_name, "stdout.out"], REFUSED, b"", p.refusal, cause=refused, output_to=same)
        check(t.read("stdout.out") == OLD, "a message went into OUT")

    @case("posix")
    def pipe_whose_reader_left_ends_the_run_by_sigpipe(t):
        t.write(p.in_name, p.accepted_input)
        reader, writer = os.pipe()
        os.close(reader)
        with os.fdopen(writer, "wb") as pipe:
            status, _, stderr = t.run(p.in_name, "/dev/stdout", output_to=pipe)
        check(status == -signal.SIGPIPE, f"exit status {status}, stderr {stderr!r}: not ended by SIGPIPE")


    def output_of(t, source):
        """What the program writes for the input `source`."""
        t.expect([source, "plain.out"], 0, "")
        output = t.read("plain.out")
        os.remove(t.path("plain.out"))
        return output

    @case()
    def empty_output_path_is_refused_before_any_work(t):
        t.write(p.in_name, p.accepted_input)
        t.expect([p.in_name, ""], TROUBLE, p.cant_create_out + p.usage(t), cause=("", errno.ENOENT))
        check(t.listing() == [p.in_name], f"an empty OUT left {t.listing()}")

    @case("posix")
    def reasons_why_output_cannot_be_opened(t):
        """Each OUT that cannot be opened says why, in the system's words:
        a missing directory, a loop of symbolic links, a directory that
        takes no new file (as a user other than root), a read-only mount
        (where the test may mount one: as root)."""
        t.write(p.in_name, p.accepted_input)
        os.symlink("loop.b", t.path("loop.a"))
        os.symlink("loop.a", t.path("loop.b"))
        runs = [(os.path.join("no-such-directory", p.out_name), errno.ENOENT, None), ("loop.a", errno.ELOOP, None)]
        if os.geteuid() == 0:
            os.chmod(t.directory, 0o755)
            os.mkdir(t.path("closed"), 0o555)
            runs.append((os.path.join("closed", p.out_name), errno.EACCES, (65534, 65534)))
        os.mkdir(t.path("read-only"))
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "check": False}
        mounted_read_only = subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=8k", "tmpfs", t.path("read-only")],
                                           **quiet).returncode == 0
        if mounted_read_only:
            runs.append((os.path.join("read-only", p.out_name), errno.EROFS, None))
        try:
            for out, error, user in runs:
                t.expect([p.in_name, out], TROUBLE, p.cant_create_out + p.usage(t), cause=("OUT", error), user=user)
        finally:
            if mounted_read_only:
                subprocess.run(["umount", "-l", t.path("read-only")], **quiet)

    @case("posix")
    def own_descriptors_as_output_are_written_as_they_are(t):
        """OUT that names the program's own standard output is that
        descriptor, written as it is: where it appends to a file, the
        output goes after what the file held, which stays."""
        t.write(p.in_name, p.accepted_input)
        output = output_of(t, p.in_name)
        for name in ["/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"]:
            t.write("log", b"earlier lines\n")
            with open(t.path("log"), "ab") as log:
                t.expect([p.in_name, name], 0, b"", output_to=log)
            check(t.read("log") == b"earlier lines\n" + output, f"OUT {name} appended to: the file holds {t.read('log')[:32]!r}")
            check(t.listing() == sorted([p.in_name, "log"]), f"OUT {name} left {t.listing()}")

    @case("posix")
    def output_on_file_systems_with_and_without_reservation(t):
        """ext4 reserves the room of a file written in place; ext2 has no
        such request, and the file size limit and the free space are checked
        instead. On both, OUT is replaced or written in place, whatever its
        shape; a write past the file size limit, or onto a disk too full for
        it, fails with OUT as it was, its size too (a reservation that
        failed may have grown it)."""
        t.write(p.in_name, p.accepted_input)
        t.write("large.in", p.large_input)
        output = output_of(t, p.in_name)
        for kind in ["ext2", "ext4"]:
            with mounted(t, kind) as directory:
                out = os.path.join(directory, p.out_name)
                succeeds_replacing_output(t, [p.in_name, out], output)
                fails_leaving_output(t, ["large.in", out], p.cant_write_out, cause=("OUT", errno.EFBIG),
                                     limits={resource.RLIMIT_FSIZE: 8192})
                filler = t.path(os.path.join(directory, "filler"))
                for shape in shapes_for(t):
                    shape.make(t, out, OLD)
                    fill(filler, 4096)
                    before = t.listing()
                    t.expect(["large.in", out], TROUBLE, p.cant_write_out, cause=("OUT", errno.ENOSPC))
                    shape.check(t, out, OLD, f"onto a full {kind}")
                    check(t.listing() == before, f"a run onto a full {kind} left {t.listing()}, not {before}")
                    os.remove(filler)
                    shape.remove(t, out)

    @case("posix")
    def failures_after_the_first_byte_in_place_leave_output(t):
        """OUT written in place (a second hard link) is left as it was by
        each failure that the run sees once it has begun to write OUT (the
        cut to the new size, the flush to the disk, injected by strace): the
        bytes it held are put back. Where they cannot be, the run says OUT
        is damaged. Where the room can be neither reserved nor checked, OUT
        is not written. A replaced OUT whose new file fails to close is
        left as it was too."""
        t.write(p.in_name, p.accepted_input)
        t.write("large.in", p.large_input)
        hard_link = next(shape for shape in OUT_SHAPES if shape.name == "hard link")
        eio = os.strerror(errno.EIO)
        runs = [
            (p.in_name, ["ftruncate,ftruncate64:error=EIO:when=1"], p.cant_write_out, eio),  # OUT shrinks
            ("large.in", ["fsync:error=EIO:when=1"], p.cant_write_out, eio),  # OUT grew
            ("large.in", ["fallocate:error=EOPNOTSUPP", "%fstatfs:error=EIO"], p.room_unknown,
             "its file system reserves no room, nor tells how much is free"),
            ("large.in", ["fsync:error=EIO:when=1", "pwrite64:error=EIO:when=2"], p.damaged, eio),
        ]
        for source, injections, message, reason in runs:
            hard_link.make(t, p.out_name, OLD)
            status, stdout, stderr = run_injecting(t, injections, [source, p.out_name])
            what = f"{source} with {' '.join(injections)}"
            expected = (TROUBLE, t.text(message), t.text(t.cause_line(p.out_name, reason)))
            check((status, stdout, stderr) == expected, f"{what}: status {status}, stdout {stdout!r}, stderr {stderr!r}")
            if message != p.damaged:
                hard_link.check(t, p.out_name, OLD, what)
            hard_link.remove(t, p.out_name)
        # The new file's closing, found by a run traced first: the last
        # close of the descriptor that the new file was opened as.
        regular = next(shape for shape in OUT_SHAPES if shape.name == "regular file")
        trace = t.path("trace")
        for out in [p.out_name, "missing.out"]:
            if out == p.out_name:
                regular.make(t, out, OLD)
            run_traced(t, ["-o", trace, "-e", "trace=openat,open,close"], [p.in_name, out])
            with open(trace) as f:
                calls = f.read().splitlines()
            os.remove(trace)
            opened = [call.rsplit("= ", 1)[1] for call in calls if ".nibdec-" in call and "O_CREAT" in call]
            closes = [call for call in calls if call.startswith("close(")]
            check(len(opened) == 1, f"no one new file in the trace: {calls}")
            ordinal = max(i for i, call in enumerate(closes) if call.startswith(f"close({opened[0]})")) + 1
            os.remove(t.path(out))
            if out == p.out_name:
                regular.make(t, out, OLD)
            before = t.listing()
            status, stdout, stderr = run_injecting(t, [f"close:error=EIO:when={ordinal}"], [p.in_name, out])
            expected = (TROUBLE, t.text(p.cant_write_out), t.text(t.cause_line(out, errno.EIO)))
            check((status, stdout, stderr) == expected, f"a failed close: status {status}, stdout {stdout!r}, stderr {stderr!r}")
            if out == p.out_name:
                regular.check(t, out, OLD, "a failed close")
            check(t.listing() == before, f"a failed close left {t.listing()}, not {before}")

    @case("posix")
    def output_whose_link_names_another_file_is_written_in_place(t):
        """OUT a link (here /proc/PID/fd/N of the test's own descriptor)
        that opens one file but names another by its path: the file that
        was opened is written, in place, and the file of that name is
        left alone, as a rename would replace it."""
        t.write(p.in_name, p.accepted_input)
        output = output_of(t, p.in_name)
        t.write("opened", OLD)
        with open(t.path("opened"), "rb") as held:
            # The descriptor's link now reads ".../opened (deleted)": a
            # file of that name is another file.
            os.link(t.path("opened"), t.path("kept"))
            os.remove(t.path("opened"))
            t.write("opened (deleted)", b"another file")
            t.expect([p.in_name, f"/proc/{os.getpid()}/fd/{held.fileno()}"], 0, "")
        check(t.read("kept") == output, f"the file opened holds {t.read('kept')[:32]!r}")
        check(t.read("opened (deleted)") == b"another file", "the file that the link names was replaced")
        check(t.listing() == sorted([p.in_name, "kept", "opened (deleted)"]), f"the run left {t.listing()}")

    @case("posix")
    def runs_in_place_take_turns(t):
        """A run that writes OUT in place (a second hard link) waits while
        another holds OUT's lock, and then writes it whole."""
        t.write(p.in_name, p.accepted_input)
        output = output_of(t, p.in_name)
        hard_link = next(shape for shape in OUT_SHAPES if shape.name == "hard link")
        hard_link.make(t, p.out_name, OLD)
        with open(t.path(p.out_name), "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            process = subprocess.Popen(t.emulator + [t.program, p.in_name, p.out_name], cwd=t.directory,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                process.wait(timeout=1)
            except subprocess.TimeoutExpired:
                pass
            check(t.read(p.out_name) == OLD, "OUT changed while another run held its lock")
            fcntl.flock(held, fcntl.LOCK_UN)
        try:
            status = process.wait(timeout=60)
        finally:
            process.kill()
        check(status == 0, f"the run that waited ended with {status}")
        hard_link.check(t, p.out_name, output, "a run that waited")

def main(description, registry, context_type=Context):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--list", action="store_true", help="print the names of the cases for this platform")
    parser.add_argument("--program", help="the program under test")
    parser.add_argument("--emulator", default="", help="a ;-separated command to run the programs with")
    parser.add_argument("--others-emulator", default=None,
                        help="the command to run the other programs with, if not the --emulator")
    parser.add_argument("--platform", choices=["posix", "windows"], default="posix")
    parser.add_argument("--other", action="append", default=[], metavar="NAME=PATH",
                        help="another program a case uses, by name")
    parser.add_argument("--instrumented", action="store_true",
                        help="the programs are built with a sanitizer")
    parser.add_argument("--version", default="", help="the version the programs must print")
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
    others_emulator = None if args.others_emulator is None else [part for part in args.others_emulator.split(";") if part]
    others = dict(other.split("=", 1) for other in args.other)
    others = {name: os.path.abspath(path) for name, path in others.items()}
    with tempfile.TemporaryDirectory(prefix="cli-test-") as directory:
        try:
            context = context_type(os.path.abspath(args.program), emulator, args.platform, directory, others,
                                   args.instrumented, args.version, others_emulator)
            cases[args.case][0](context)
        except Failure as failure:
            print(f"FAIL {args.case}: {failure}")
            return 1
        except Skip as skip:
            print(f"skipped {args.case}: {skip}")
            return SKIPPED
    print(f"ok {args.case}")
    return 0
