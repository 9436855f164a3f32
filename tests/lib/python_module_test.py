"""The Python package nibdec: decoding as nibdec does, the bytes used, the
refusals as nibdec.Error with the status's text, and encoding as nibenc does;
other threads run while a call works, and memory running out raises
MemoryError; each module object made from the extension has its own state;
the type stubs hold for the module and for mypy.

Run with pytest, the package on PYTHONPATH. Where NIBDEC_MODULE_DIR is set,
the package must be loaded from there: the directory that holds nibdec/ (an
installed one's site-packages, say)."""

import gc
import importlib.metadata
import importlib.util
import os
import pathlib
import random
import re
import subprocess
import sys
import textwrap
import threading
import time

import pytest

import nibdec

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = SOURCE_DIR / "examples"


def test_the_package_is_the_one_wanted_and_whole():
    package_dir = pathlib.Path(nibdec.__file__).resolve().parent
    wanted = os.environ.get("NIBDEC_MODULE_DIR")
    if wanted:
        assert package_dir.parent == pathlib.Path(wanted).resolve()
    assert pathlib.Path(nibdec._nibdec.__file__).resolve().parent == package_dir
    # PEP 561: the marker, and the stubs of the extension beside it.
    assert {"__init__.py", "py.typed", "_nibdec.pyi"} <= {path.name for path in package_dir.iterdir()}
    assert nibdec.decode is nibdec._nibdec.decode and nibdec.Error is nibdec._nibdec.Error


def test_the_version_is_the_projects():
    project = (SOURCE_DIR / "CMakeLists.txt").read_text(encoding="utf-8")
    version = re.search(r"^project\(nibdec VERSION (\S+)", project, re.MULTILINE).group(1)
    assert nibdec.__version__ == version
    # Installed by pip, from the wheel: the distribution's version too.
    try:
        distribution = importlib.metadata.distribution("nibdec")
    except importlib.metadata.PackageNotFoundError:
        distribution = None
    if distribution is not None and (pathlib.Path(distribution.locate_file("nibdec/__init__.py")).resolve()
                                     == pathlib.Path(nibdec.__file__).resolve()):
        assert distribution.version == version


def test_decodes_the_sample():
    stream = (EXAMPLES / "sample.nib").read_bytes()
    assert nibdec.decode(stream) == (EXAMPLES / "sample.txt").read_bytes()


@pytest.mark.parametrize("data, decoded, used", [
    (b"", b"", 0),
    (bytes.fromhex("4A BE 20"), bytes.fromhex("AB AB AB"), 3),
    (bytes.fromhex("4A BE 20 FF 12"), bytes.fromhex("AB AB AB"), 3),
    (bytes.fromhex("4A B0 FF"), bytes.fromhex("AB"), 2),
    (bytes.fromhex("61"), bytes.fromhex("10 00"), 1),
    (bytearray.fromhex("2A"), bytes.fromhex("A0"), 1),
    (memoryview(bytes.fromhex("00 12")), b"", 1),
])
def test_decodes_with_the_bytes_used(data, decoded, used):
    assert nibdec.decode(data) == decoded
    assert nibdec.decode(data, return_used=True) == (decoded, used)


def test_what_follows_a_stream_starts_at_used():
    first, second = nibdec.encode(b"first " * 20), nibdec.encode(b"second")
    decoded, used = nibdec.decode(first + second, return_used=True)
    assert decoded == b"first " * 20
    assert nibdec.decode((first + second)[used:]) == b"second"


@pytest.mark.parametrize("data, message", [
    (bytes.fromhex("80"), "Corrupt stream: back-reference reaches before the start of the output"),
    # A nibble, then a copy of 131,072 more at distance 1.
    (bytes.fromhex("2A F7 77 76 00"), "Corrupt stream: decoded data exceeds 65536 bytes"),
    (bytes.fromhex("71") * 131070, "Stream too long: no end marker in the first 131069 bytes"),
])
def test_refusals_raise_the_status_text(data, message):
    with pytest.raises(nibdec.Error, match=f"^{message}$"):
        nibdec.decode(data)
    assert issubclass(nibdec.Error, ValueError)


@pytest.mark.parametrize("data", [b"", b"a", b"abracadabra" * 100, bytes(range(256)) * 256])
def test_encode_round_trips_as_nibenc_does(data):
    stream = nibdec.encode(data)
    assert nibdec.decode(stream, return_used=True) == (data, len(stream))
    if data == b"":
        assert stream == b"\x00"


def test_encode_refuses_more_than_64_kib():
    with pytest.raises(nibdec.Error, match="^Input too large"):
        nibdec.encode(bytes(65537))


SAMPLE_STREAM = bytes.fromhex("4A BE 20 FF")


@pytest.mark.parametrize("by_keyword, by_position", [
    (lambda: nibdec.decode(data=SAMPLE_STREAM), lambda: nibdec.decode(SAMPLE_STREAM)),
    (lambda: nibdec.decode(data=SAMPLE_STREAM, return_used=True), lambda: nibdec.decode(SAMPLE_STREAM, True)),
    (lambda: nibdec.info(data=SAMPLE_STREAM), lambda: nibdec.info(SAMPLE_STREAM)),
    (lambda: nibdec.encode(data=b"abcabc"), lambda: nibdec.encode(b"abcabc")),
], ids=["decode", "decode-return_used", "info", "encode"])
def test_data_is_taken_by_keyword_too(by_keyword, by_position):
    assert by_keyword() == by_position()


@pytest.mark.parametrize("call", [lambda: nibdec.decode("text"), lambda: nibdec.encode(42),
                                  lambda: nibdec.decode(b"", True, 1), lambda: nibdec.info("text"),
                                  lambda: nibdec.encode(b"", b""), lambda: nibdec.encode(source=b""),
                                  lambda: nibdec.info(b"", strict=True), lambda: nibdec.decode(b"", data=b"")],
                         ids=["decode-str", "encode-int", "decode-strict-by-position", "info-str",
                              "encode-two-arguments", "encode-unknown-keyword", "info-unknown-keyword",
                              "decode-data-twice"])
def test_wrong_arguments_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_each_module_object_has_its_own_state():
    """Module objects made afresh from the extension, as another interpreter
    makes its own: each has its own Error and StreamInfo, which its calls
    use, and a module dropped takes nothing of the others with it."""
    extension = importlib.util.find_spec("nibdec._nibdec")
    modules = []
    for _ in range(2):
        module = importlib.util.module_from_spec(extension)
        extension.loader.exec_module(module)
        modules.append(module)
    first, second = modules
    assert first.Error is not second.Error and first.Error is not nibdec.Error
    assert first.StreamInfo is not second.StreamInfo and first.StreamInfo is not nibdec.StreamInfo
    assert issubclass(first.Error, ValueError) and first.__version__ == nibdec.__version__
    for module in (*modules, nibdec):
        with pytest.raises(module.Error, match="^Corrupt stream"):
            module.decode(bytes.fromhex("80"))
        with pytest.raises(module.Error, match="^Stream cut short"):
            module.decode(b"", strict=True)
        with pytest.raises(module.Error, match="^Input too large"):
            module.encode(bytes(65537))
        assert type(module.info(SAMPLE_STREAM)) is module.StreamInfo
    del module, modules, first
    gc.collect()
    assert second.decode(second.encode(b"still here")) == b"still here"
    with pytest.raises(second.Error):
        second.info(bytes.fromhex("80"))


def test_threads_decode_at_once():
    inputs = [bytes([i]) * (1000 + 100 * i) + b"tail" for i in range(8)]
    streams = [nibdec.encode(data) for data in inputs]
    results = [None] * 8

    def work(i):
        results[i] = [nibdec.decode(streams[i]) for _ in range(20)]

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [[data] * 20 for data in inputs]


@pytest.mark.parametrize("data, facts, strict_error", [
    (bytes.fromhex("4A BE 20"), (3, 3, 0, "end_marker"), None),
    (bytes.fromhex("4A BE 20 FF EE"), (3, 3, 2, "end_marker"), "Data after the stream: 2 bytes follow its end marker"),
    (bytes.fromhex("21"), (1, 1, 0, "end_of_data"), "Stream cut short: data ends without an end marker"),
    (b"", (0, 0, 0, "end_of_data"), "Stream cut short: data ends without an end marker"),
    (bytes.fromhex("4A BE"), (3, 2, 0, "inside_token"), "Stream cut short: data ends inside a token"),
])
def test_info_tells_how_a_stream_ends_and_strict_refuses_what_nibdec_warns_of(data, facts, strict_error):
    info = nibdec.info(data)
    assert tuple(info) == facts
    assert (info.decoded_size, info.stream_size, info.trailing_size, info.end) == facts
    assert isinstance(info, nibdec.StreamInfo)
    assert len(nibdec.decode(data)) == info.decoded_size
    if strict_error is None:
        assert nibdec.decode(data, strict=True) == nibdec.decode(data)
    else:
        with pytest.raises(nibdec.Error, match=strict_error):
            nibdec.decode(data, strict=True)


def test_info_of_a_refused_stream_raises_its_reason():
    with pytest.raises(nibdec.Error, match="back-reference reaches before the start"):
        nibdec.info(bytes.fromhex("2A 82 00"))
    with pytest.raises(nibdec.Error, match="back-reference reaches before the start"):
        nibdec.decode(bytes.fromhex("2A 82 00"), strict=True)


# 64 KiB that the encoder takes long over (tens of milliseconds): random bytes.
HARD_INPUT = random.Random(7).randbytes(65536)
# A stream of many short tokens that decodes to 64 KiB, which takes the decoder
# longest (tens of microseconds).
DENSE_STREAM = nibdec.encode(bytes(random.Random(8).choices(b"abc", k=65536)))


@pytest.mark.parametrize("call, times", [
    (lambda: nibdec.encode(HARD_INPUT), 100),
    (lambda: nibdec.decode(DENSE_STREAM), 20000),
], ids=["encode", "decode"])
def test_calls_let_other_threads_run_meanwhile(call, times):
    """The switch interval is made so long that no thread has to give up the
    GIL for another: the main thread then runs while the worker is inside a
    call only where the call itself releases the GIL. The worker marks its
    calls, and calls again until the main thread has seen it inside one; a
    call that holds the GIL is never seen inside. The calls are many, as the
    main thread may wake too late for one."""
    inside = False
    seen_inside = False
    finished = False

    def worker():
        nonlocal inside, finished
        for _ in range(times):
            inside = True
            call()
            inside = False
            if seen_inside:
                break
        finished = True

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        thread = threading.Thread(target=worker)
        thread.start()
        while not finished:
            if inside:
                seen_inside = True
            time.sleep(0)
        thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert seen_inside, "no other thread ran during any of the calls: the GIL was held"


def under_a_sanitizer():
    with open("/proc/self/maps", encoding="utf-8") as maps:
        mapped = maps.read()
    return any(runtime in mapped for runtime in ("libasan", "libtsan", "libubsan", "valgrind"))


# In a process of its own: the address space is limited to what the process
# has mapped and a little more, enough for what Python allocates but not for
# the decoder's workspace (about 450 KB, with the output) nor for the
# encoder's search (megabytes).
MEMORY_SCRIPT = textwrap.dedent("""
    import resource, sys
    import nibdec
    stream = bytes.fromhex("4A BE 20")
    data = bytes(range(256)) * 256
    call = {"decode": lambda: nibdec.decode(stream), "encode": lambda: nibdec.encode(data)}[sys.argv[1]]
    margin = int(sys.argv[2])
    with open("/proc/self/statm") as statm:
        mapped = int(statm.read().split()[0]) * resource.getpagesize()
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (mapped + margin, hard))
    try:
        call()
        outcome = "returned"
    except MemoryError as error:
        outcome = "MemoryError: " + str(error)
    except nibdec.Error as error:
        outcome = "nibdec.Error: " + str(error)
    resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
    print(outcome)
""")


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="RLIMIT_AS and /proc/self/statm are Linux's")
@pytest.mark.parametrize("call, margin, outcome", [
    ("decode", 256 * 1024, "MemoryError: "),
    # The library's status: its text, where Python's own MemoryError has none.
    ("encode", 2 * 1024 * 1024, "MemoryError: Out of memory"),
])
def test_running_out_of_memory_raises_memory_error(call, margin, outcome):
    if under_a_sanitizer():
        pytest.skip("the sanitizers' runtimes need far more address space")
    result = subprocess.run([sys.executable, "-c", MEMORY_SCRIPT, call, str(margin)], capture_output=True,
                            text=True, check=False)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == outcome.strip()


def run_in_an_interpreter_of_its_own(code):
    """Runs code in a new interpreter with a GIL of its own (Python 3.12 on);
    returns False where this Python cannot make one."""
    try:
        from concurrent import interpreters  # 3.14 on
    except ImportError:
        interpreters = None
    if interpreters is not None:
        interpreter = interpreters.create()
        try:
            interpreter.exec(code)
        finally:
            interpreter.close()
        return True
    if sys.version_info >= (3, 13):
        import _interpreters
        interpreter = _interpreters.create("isolated")
        try:
            failure = _interpreters.exec(interpreter, code)
        finally:
            _interpreters.destroy(interpreter)
        assert failure is None, failure
        return True
    if sys.version_info >= (3, 12):
        import _xxsubinterpreters
        interpreter = _xxsubinterpreters.create(isolated=True)
        try:
            _xxsubinterpreters.run_string(interpreter, code)
        finally:
            _xxsubinterpreters.destroy(interpreter)
        return True
    return False


def test_loads_in_an_interpreter_with_a_gil_of_its_own():
    """Which Python refuses for a module that has not said it keeps no state
    outside its module objects."""
    code = textwrap.dedent("""
        import nibdec
        assert nibdec.decode(nibdec.encode(b"in another interpreter")) == b"in another interpreter"
        try:
            nibdec.decode(bytes.fromhex("80"))
        except nibdec.Error:
            pass
    """)
    if not run_in_an_interpreter_of_its_own(code):
        pytest.skip(f"Python {sys.version_info.major}.{sys.version_info.minor} makes no interpreter with a GIL of its own")


# What mypy must make of a user's code: each assert_type holds, and each
# line marked with an ignore is an error of that code (--strict reports an
# ignore that is not needed).
TYPED_USE = textwrap.dedent("""
    from typing import Literal, assert_type

    import nibdec

    stream = nibdec.encode(b"nibble")
    assert_type(stream, bytes)
    assert_type(nibdec.encode(data=bytearray(b"nibble")), bytes)
    assert_type(nibdec.decode(memoryview(stream)), bytes)
    assert_type(nibdec.decode(stream, strict=True), bytes)
    assert_type(nibdec.decode(stream, return_used=False), bytes)
    assert_type(nibdec.decode(stream, return_used=True), tuple[bytes, int])
    assert_type(nibdec.decode(data=stream, return_used=True, strict=True), tuple[bytes, int])
    assert_type(nibdec.decode(stream, True), tuple[bytes, int])
    return_used = len(stream) > 1
    assert_type(nibdec.decode(stream, return_used), bytes | tuple[bytes, int])
    info = nibdec.info(stream)
    assert_type(info, nibdec.StreamInfo)
    assert_type(info.decoded_size + info.stream_size + info.trailing_size, int)
    assert_type(info.end, Literal["end_marker", "end_of_data", "inside_token"])
    decoded_size, stream_size, trailing_size, end = info
    assert_type(end, str)
    assert_type(nibdec.__version__, str)
    try:
        nibdec.decode(b"\\x80")
    except nibdec.Error as error:
        refusal: ValueError = error

    nibdec.decode("text")  # type: ignore[call-overload]
    nibdec.decode(stream, True, True)  # type: ignore[call-overload]
    nibdec.encode(stream, strict=True)  # type: ignore[call-arg]
    nibdec.info()  # type: ignore[call-arg]
    nibdec.info(stream).end = "end_marker"  # type: ignore[misc]
    text: str = nibdec.decode(stream)  # type: ignore[assignment]
""")


def run_mypy(*arguments):
    return subprocess.run([sys.executable, "-m", *arguments], capture_output=True, text=True, check=False)


@pytest.mark.skipif(importlib.util.find_spec("mypy") is None, reason="no mypy (Debian: python3-mypy)")
def test_mypy_finds_the_types_of_a_users_code(tmp_path):
    """As for a user: the package found where Python finds it (PYTHONPATH,
    site-packages), which mypy takes only with its py.typed."""
    (tmp_path / "use.py").write_text(TYPED_USE, encoding="utf-8")
    result = run_mypy("mypy", "--strict", "--no-incremental", "--cache-dir", os.devnull, str(tmp_path / "use.py"))
    assert result.returncode == 0, result.stdout + result.stderr


@pytest.mark.skipif(importlib.util.find_spec("mypy") is None, reason="no mypy (Debian: python3-mypy)")
def test_the_stubs_are_those_of_the_module():
    """stubtest holds the stubs against the module itself: every name, and
    each function's parameters as its text signature gives them."""
    result = run_mypy("mypy.stubtest", "nibdec")
    assert result.returncode == 0, result.stdout + result.stderr
