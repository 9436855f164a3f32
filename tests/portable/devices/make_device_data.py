#!/usr/bin/env python3
"""Writes the C headers that the device programs decode: slices of the
benchmarks' corpus (bench/corpus/), compressed by the built nibenc, and
streams made here token by token that reach each token kind, each class of
the count code, overlapping and far copies, the refusals and streams cut
short; each with the portable decoder's results (device_reference, built
from nibdec_packed.c), which every decoder must give.

    make_device_data.py NIBENC DEVICE_REFERENCE CORPUS_DIR OUT_DIR

OUT_DIR/device_slices.h holds the slices, which the portable decoder
decodes on each machine; OUT_DIR/device_cases.h the slices and the made
cases but the far ones, which the decoders in assembly decode, and
OUT_DIR/device_far.h those whose output passes 32 KiB (distances of 65,536
nibbles), which a 64 KiB machine holds only on their own; of those only a
CRC-16 of the output is kept, and the first and last 64 bytes.
OUT_DIR/device_tokens.h holds streams of one token over and over, which
only the benchmarks decode.
"""

import os
import random
import subprocess
import sys
import tempfile

# name, file, offset, length: text, code and an image, where each decoder's
# speed is measured (the first three cases), and a run and random bytes,
# the longest and the shortest copies.
SLICES = [
    ("text", "text.txt", 0, 2048),
    ("code", "code.bin", 4096, 2048),
    ("image", "image.ppm", 16384, 2048),
    ("runs", "runs.bin", 0, 1024),
    ("random", "random.bin", 0, 256),
]

# The refusals, by the numbers that the decoders return.
BAD_DISTANCE = 1
TOO_LONG = 9
EDGE = 64


def code(value, width):
    """The count code of value whose first group has width bits: the first
    group and the continuation groups, in order."""
    first = 1 << width
    groups = []
    low, high = 0, first - 1
    while value > high:
        low, high = 8 * low + first, 8 * high + first + 7
        groups.append(None)
    for i in range(len(groups)):
        value -= first
        groups[len(groups) - 1 - i] = value % 8
        value //= 8
    return value, groups


class Stream:
    def __init__(self):
        self.nibbles = []
        self.out = 0  # nibbles decoded

    def number(self, head, value, width):
        group, more = code(value, width)
        self.nibbles.append(head | group << 1 | (1 if more else 0))
        for i, bits in enumerate(more):
            self.nibbles.append(bits << 1 | (1 if i + 1 < len(more) else 0))

    def literal(self, nibbles):
        assert nibbles and (len(nibbles) >= 4 or len(nibbles) <= 3)
        self.number(0, len(nibbles), 2)
        self.nibbles.extend(nibbles)
        self.out += len(nibbles)

    def match(self, length, distance):
        self.number(8, length - 1, 2)
        self.number(0, distance - 1, 3)
        self.out += length

    def end(self):
        self.nibbles.append(0)

    def bytes(self):
        n = self.nibbles + [0] * (len(self.nibbles) & 1)
        return bytes(n[i] << 4 | n[i + 1] for i in range(0, len(n), 2))


def noise(rng, n):
    return [rng.randrange(16) for _ in range(n)]


def every_class():
    """Literal counts and match lengths at both ends of classes 0 to 3,
    distances at both ends of classes 0 to 4, at either output parity."""
    rng = random.Random(1)
    s = Stream()
    for count in (1, 2, 3, 4, 35, 36, 291, 292):
        s.literal(noise(rng, count))
    for distance in (1, 2, 7, 8, 9, 72, 73, 584, 585, 4680, 4681):
        for length in (1, 2, 4, 5, 36, 37, 292, 293):
            if distance <= s.out:
                s.match(length, distance)
        s.literal(noise(rng, 1 + distance % 3))
    s.end()
    return s


def random_tokens(seed, out):
    """Literal runs and back-references of random lengths and distances
    (overlapping ones among them), to about `out` nibbles."""
    rng = random.Random(seed)
    s = Stream()
    s.literal(noise(rng, rng.randrange(1, 20)))
    while s.out < out:
        if rng.random() < 0.35:
            s.literal(noise(rng, min(int(rng.expovariate(1 / 6)) + 1, 300)))
        else:
            distance = rng.choice([rng.randrange(1, 9), rng.randrange(1, min(s.out, 80) + 1),
                                   rng.randrange(1, s.out + 1)])
            s.match(min(int(rng.expovariate(1 / 10)) + 1, 400), distance)
    s.end()
    return s


def made_cases():
    """(name, stream bytes, padding, expected status or None for the
    portable decoder's): padding bytes of 0 follow a stream cut short."""
    rng = random.Random(7)
    cases = [("classes", every_class().bytes(), 0, None)]
    for seed, out in ((11, 3000), (12, 3001), (13, 6000)):
        cases.append((f"tokens{seed}", random_tokens(seed, out).bytes(), 0, None))

    s = Stream()
    s.literal([5, 10, 15])
    s.match(3001, 1)
    s.match(1000, 3)
    s.match(999, 2)
    s.end()
    cases.append(("overlap", s.bytes(), 0, None))

    # Literal runs whose nibbles start at a byte's start in the stream and
    # in the output alike: copied a byte at a time where a decoder can.
    s = Stream()
    for _ in range(12):
        s.literal(noise(rng, 34))
    s.end()
    cases.append(("aligned_literals", s.bytes(), 0, None))

    s = Stream()
    s.end()
    cases.append(("empty", s.bytes(), 0, None))
    for n in (1, 2, 3):  # an end marker as the low nibble and as the high one
        s = Stream()
        s.literal(list(range(1, n + 1)))
        s.end()
        cases.append((f"literal{n}", s.bytes(), 0, None))

    # Back-references that reach one nibble too far, at either parity of
    # the output, and one that starts the stream.
    for out in (6, 7):
        s = Stream()
        s.literal(noise(rng, out))
        s.match(2, out)
        s.match(3, out + 2)
        s.end()
        cases.append((f"reach{out}", s.bytes(), 0, None))
        s = Stream()
        s.literal(noise(rng, out))
        s.match(2, out + 1)
        s.end()
        cases.append((f"too_far{out}", s.bytes(), 0, BAD_DISTANCE))
    s = Stream()
    s.match(1, 1)
    s.end()
    cases.append(("match_first", s.bytes(), 0, BAD_DISTANCE))

    # Numbers past 16 bits, refused where the portable decoder, counting in
    # 32 bits, decodes or refuses otherwise: a literal count of 65,536, a
    # length of 65,536 (the number 65,535), a distance of 65,537, and a
    # code of 11 continuation nibbles, whose number wraps around 2^32.
    long_cases = []
    s = Stream()
    s.literal([1, 2, 3])
    s.number(0, 65536, 2)
    long_cases.append(("count_65536", s))
    s = Stream()
    s.literal([1, 2, 3])
    s.number(8, 65535, 2)
    s.number(0, 0, 3)
    long_cases.append(("length_65536", s))
    s = Stream()
    s.literal([1, 2, 3])
    s.number(8, 0, 2)
    s.number(0, 65536, 3)
    long_cases.append(("distance_65537", s))
    s = Stream()
    s.literal([1, 2, 3])
    s.nibbles.extend([9] + [15] * 10 + [14, 0])
    long_cases.append(("wrapped", s))
    for name, s in long_cases:
        s.end()
        cases.append((name, s.bytes(), 0, TOO_LONG))

    # Cut short: no end marker, and the last token cut inside its literal
    # nibbles; the portable decoder reads nibbles of 0 past the end, which
    # the bytes of 0 that follow give.
    s = random_tokens(21, 500)
    s.nibbles.pop()
    if len(s.nibbles) % 2:
        s.literal([5, 6])
    cases.append(("no_end_marker", s.bytes(), 1, None))
    s = Stream()
    s.literal(noise(rng, 9))
    s.literal(noise(rng, 40))
    cut = s.bytes()[:-8]
    cases.append(("cut_literal", cut, 20, None))
    return cases


TOKENS = 400


def token_cases():
    """For the benchmarks alone: one token over and over, TOKENS times, so
    that a decoder's cycles over TOKENS are what such a token costs it: a
    literal run of 3 nibbles, and a back-reference of 4 nibbles from 2
    back and from 155 back (a distance of 3 nibbles)."""
    rng = random.Random(3)
    cases = []
    for name, distance in (("literal3", None), ("match4_near", 2), ("match4_far", 155)):
        s = Stream()
        if distance is not None:
            s.literal(noise(rng, 160))
        for _ in range(TOKENS):
            if distance is None:
                s.literal(noise(rng, 3))
            else:
                s.match(4, distance)
        s.end()
        cases.append((f"{name}", s.bytes(), 0, None))
    return cases


def far_cases():
    """Output past 32 KiB: the largest distance these decoders count, at
    either parity, and one nibble beyond the output."""
    s = Stream()
    s.literal([1, 2])
    s.match(65535, 1)
    s.literal(list(range(1, 16)))
    s.match(50, 65536)
    s.literal([7])
    s.match(51, 65536)
    s.match(1000, 65536)
    s.end()
    t = Stream()
    t.literal([3, 4])
    t.match(65533, 1)
    t.match(5, 65536)
    t.end()
    return [("far", s.bytes(), 0, None), ("too_far", t.bytes(), 0, BAD_DISTANCE)]


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = (crc << 1 ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
    return crc


def c_array(name, data):
    rows = [", ".join(f"0x{b:02X}" for b in data[i:i + 16]) for i in range(0, len(data), 16)]
    body = ",\n    ".join(rows) if rows else "0"
    return f"static const unsigned char {name}[] = {{\n    {body}\n}};\n"


def reference(tool, work, name, stream):
    path, out = os.path.join(work, name + ".nib"), os.path.join(work, name + ".out")
    with open(path, "wb") as f:
        f.write(stream)
    words = subprocess.run([tool, path, out], capture_output=True, text=True, check=True).stdout.split()
    with open(out, "rb") as f:
        return int(words[1]), f.read(), int(words[3]), int(words[5])


def header(cases, far):
    parts = ["/* The device programs' data, made by make_device_data.py: do not edit. */\n"]
    rows = []
    largest = 0
    for i, (name, stream, data, status, used, margin) in enumerate(cases):
        parts.append(c_array(f"stream_{i}", stream))
        if far:
            parts.append(c_array(f"edges_{i}", data[:EDGE] + data[-EDGE:]))
            data_name = f"edges_{i}"
        else:
            parts.append(c_array(f"data_{i}", data))
            data_name = f"data_{i}"
        rows.append(f'    {{"{name}", stream_{i}, {len(stream)}, {data_name}, {len(data)}U, 0x{crc16(data):04X}U, '
                    f'{status}, {used}, {margin}}}')
        largest = max(largest, len(data) + margin, len(stream))
    parts.append("static const struct device_case device_cases[] = {\n" + ",\n".join(rows) + "\n};\n")
    parts.append(f"#define DEVICE_CASES {len(cases)}\n#define DEVICE_BUFFER {largest}U\n"
                 f"#define DEVICE_FAR {int(far)}\n")
    return "\n".join(parts)


def main():
    nibenc, tool, corpus, out_dir = sys.argv[1:5]
    near, far, tokens = [], [], []
    with tempfile.TemporaryDirectory() as work:
        for name, file_name, offset, length in SLICES:
            with open(os.path.join(corpus, file_name), "rb") as f:
                f.seek(offset)
                data = f.read(length)
            raw, packed = os.path.join(work, name), os.path.join(work, name + ".nib")
            with open(raw, "wb") as f:
                f.write(data)
            result = subprocess.run([nibenc, "--margin", raw, packed], capture_output=True, text=True, check=True)
            with open(packed, "rb") as f:
                stream = f.read()
            status, decoded, used, margin = reference(tool, work, name, stream)
            assert status == 0 and decoded == data, name
            assert margin == int(result.stdout.split()[-1]), f"{name}: nibenc's margin is not the decoder's"
            near.append((name, stream, data, 0, used, margin))
        for into, made in ((near, made_cases()), (far, far_cases()), (tokens, token_cases())):
            for name, stream, padding, wanted in made:
                status, decoded, used, margin = reference(tool, work, name, stream)
                if wanted is not None:
                    status, decoded, used, margin = wanted, b"", 0, -1
                if padding:  # no end pointer nor in place to check
                    used, margin = 0, -1
                into.append((name, stream + bytes(padding), decoded, status, used, margin))
    for name, cases in (("device_slices.h", near[:len(SLICES)]), ("device_cases.h", near), ("device_far.h", far),
                        ("device_tokens.h", tokens)):
        with open(os.path.join(out_dir, name), "w") as f:
            f.write(header(cases, name == "device_far.h"))


if __name__ == "__main__":
    main()
