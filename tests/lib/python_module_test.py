"""The Python module nibdec: decoding as nibdec does, the bytes used, the
refusals as nibdec.Error with the status's text, and encoding as nibenc does;
other threads run while a call works, and memory running out raises
MemoryError.

Run with pytest, the module on PYTHONPATH. Where NIBDEC_MODULE_DIR is set,
the module must be loaded from there (an installed one, say)."""

import os
import pathlib
import random
import subprocess
import sys
import textwrap
import threading
import time

import pytest

import nibdec

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"


def test_the_module_is_the_one_wanted():
    wanted = os.environ.get("NIBDEC_MODULE_DIR")
    if wanted:
        assert pathlib.Path(nibdec.__file__).parent.resolve() == pathlib.Path(wanted).resolve()
    assert nibdec.__version__.count(".") == 2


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


@pytest.mark.parametrize("call", [lambda: nibdec.decode("text"), lambda: nibdec.encode(42),
                                  lambda: nibdec.decode(b"", True, 1)])
def test_wrong_types_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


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
