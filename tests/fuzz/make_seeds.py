#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the tables below.
corpus/decoder/: hand-made streams that reach every token kind, long counts,
wrap-around codes, overlapping back-references, truncated tokens and both
refusals, and streams that fill the largest read. corpus/largest_read/: the
ends of largest reads, each shape of token at several distances from the
end (the target puts them behind low-yield tokens), and one tail as long as
the target takes. corpus/encoder/: small inputs to compress, from nothing
to incompressible. The files are kept in the repository; run this again
after changing a table, with the test program that writes the largest
reads of the unit tests:

    tests/fuzz/make_seeds.py build/bin/largest_read_fixture
"""

import os
import subprocess
import sys
import tempfile

WIDTH = {"literal": 2, "length": 2, "distance": 3}
BASE = {"literal": 0, "length": 1, "distance": 1}


def count_code(kind, number, k=None):
    """The count code of `number` as [first group, continuation groups...],
    each a 3-bit group (2-bit for the first of a literal count or length) to
    go above a continuation flag. With k given, k continuation nibbles are
    used and the number wraps around modulo 2^32 to fit them."""
    w, base = WIDTH[kind], BASE[kind]
    if k is None:
        k = 0
        while number >= base + (2 ** w) * 8 ** k:
            base += (2 ** w) * 8 ** k
            k += 1
    else:
        base += sum((2 ** w) * 8 ** j for j in range(k))
    value = (number - base) % 2 ** (w + 3 * k)
    if k < 10:
        assert 0 <= number - base < (2 ** w) * 8 ** k, (kind, number, k)
    return [value >> (3 * k)] + [(value >> (3 * j)) & 7 for j in reversed(range(k))]


def flagged(groups, token_bit=0):
    """Nibbles of a code: each group above bit 0, bit 0 set on all but the
    last, and `token_bit` (bit 3 of a back-reference's token) on the first."""
    nibbles = [(g << 1) | (1 if i < len(groups) - 1 else 0) for i, g in enumerate(groups)]
    nibbles[0] |= token_bit
    return nibbles


def literal(nibbles, k=None):
    return flagged(count_code("literal", len(nibbles), k)) + list(nibbles)


def literal_count(count, k=None):
    """A literal token with its count only: the literal nibbles are the caller's."""
    return flagged(count_code("literal", count, k))


def match(length, distance, length_k=None, distance_k=None):
    return flagged(count_code("length", length, length_k), 8) + flagged(count_code("distance", distance, distance_k))


END = [0]
DIGITS = list(range(16))

SEEDS = {
    "end_marker_first": END + literal([1, 2]),
    "nothing_read_after_the_end_marker": literal([0xA]) + END + [0xF] * 4,
    "literal_runs_of_1_to_3": literal([1]) + literal([2, 3]) + literal([4, 5, 6]) + END,
    "literal_then_overlapping_back_reference": literal([0xA, 0xB]) + match(4, 2) + END,
    "back_references_of_lengths_1_to_4": literal(DIGITS[:8]) + sum((match(n, 9 - 2 * n) for n in range(1, 5)), []) + END,
    "distance_1_repeats_the_last_nibble": literal([5]) + match(4, 1) + END,
    "distance_back_to_the_first_nibble": literal([1, 2, 3]) + match(3, 3) + END,
    "literal_count_with_one_continuation": literal(DIGITS[:4]) + literal(DIGITS * 2 + [1, 2, 3]) + END,
    "literal_count_with_two_continuations": literal(DIGITS * 3) + literal(DIGITS * 18 + [7, 8, 9]) + END,
    "literal_count_with_three_continuations": literal(DIGITS * 80) + END,
    "match_length_and_distance_with_continuations":
        literal(DIGITS * 7) + match(5, 9) + match(36, 72) + match(37, 73) + match(300, 100) + match(2500, 480) + END,
    "overlapping_long_back_reference": literal([3, 0xC, 7]) + match(4000, 3) + END,
    "fills_the_output_to_the_last_nibble": literal([0xA]) + match(0x20000 - 1, 1) + END,
    "one_nibble_over_the_output": literal([0xA]) + match(0x20000, 1) + END,
    "literal_count_over_the_output": literal_count(0x20001) + [1] * 8,
    "wrapped_literal_count_copies_nothing": literal([0xA]) + literal_count(-4, k=10) + literal([0xB]) + END,
    "wrapped_match_length_copies_nothing": literal([0xA, 0xB]) + match(-7, 2, length_k=10) + match(2, 2) + END,
    "literal_count_of_int32_max": literal([0xA]) + literal_count(2 ** 31 - 1, k=10) + END,
    "match_length_of_int32_max": literal([0xA]) + match(2 ** 31 - 1, 1, length_k=10) + END,
    "distance_wrapped_below_1": literal([0xA, 0xB]) + match(2, 0, distance_k=10) + END,
    "distance_wrapped_to_int32_max": literal([0xA, 0xB]) + match(2, 2 ** 31 - 1, distance_k=10) + END,
    "back_reference_before_any_output": match(1, 1),
    "distance_past_the_output": literal([0xA]) + match(2, 2) + END,
    "truncated_literal_run": literal([1, 2, 3])[:2],
    "truncated_literal_count": literal(DIGITS * 3)[:2],
    "truncated_before_the_distance_nibble": literal([5, 6]) + match(1, 1)[:1],
    "truncated_match_length": literal([5, 6]) + match(5, 1)[:1],
    "truncated_distance": literal(DIGITS * 2) + match(3, 20)[:2],
    "literal_run_far_past_the_input": literal_count(291),
    # Far enough from the end of the input (the padding after the end marker
    # counts) for the decoder's quick loop: copies from less than a chunk
    # back, every kind and size of token it takes, and those it hands on.
    "short_distances_within_a_chunk":
        literal(DIGITS) + sum((match(n, d) for n in range(1, 5) for d in range(n, 9)), []) + END + [0] * 48,
    "tokens_around_the_quick_loop":
        literal(DIGITS * 4) + literal([1, 3, 5, 7, 9, 11, 13]) + literal(DIGITS[:3])
        + sum((match(n, 40) for n in (1, 4, 5, 31, 32, 33, 36, 37, 64)), [])
        + literal(DIGITS * 2) + literal(DIGITS * 2 + [1]) + literal(DIGITS * 2 + [1, 2, 3, 4])
        + match(20, 19) + match(8, 1) + match(0x10000, 1) + match(40, 40000)
        + END + [0] * 48,
    # Far enough from the end for the decoder's window loop: rows of short
    # back-references from every distance code length, literal runs between
    # them, a run too long for a quick copy and a back-reference whose codes
    # fill more than a word; and the densest whole-width copies up to the
    # end of the output.
    "rows_of_back_references_between_literal_runs":
        literal(DIGITS * 4) + match(70000, 64)
        + sum((sum((match(3 + (r + i) % 6, (5, 40, 300, 2000, 20000, 60000)[(r * 7 + i) % 6]) for i in range(4 + r)), [])
               + literal(DIGITS[:1 + r % 4]) for r in range(12)), [])
        + literal(DIGITS * 3) + match(300, 60000) + match(3, 5) * 12
        + END + [0] * 120,
    "dense_copies_to_the_end_of_the_output":
        literal([0xA]) + match(0x20000 - 1 - 1024, 1) + match(32, 32) * 32 + END + [0] * 120,
}


# The largest reads and their tails are those of the unit tests, written by
# the test program largest_read_fixture (tests/largest_read.h).
READ_LIMIT = 131069
SEED_DISTANCES = [1, 5, 9, 20, 33, 40, 41, 47, 64]


# Rows of ten back-references of length 1 (distance 9, three nibbles each)
# between literal runs: the window loop's food, with little output for the
# stream's nibbles.
def rows_filling(nibbles):
    """Rows and literal runs for `nibbles` nibbles, cut off there."""
    stream = []
    while len(stream) < nibbles:
        stream += match(1, 9) * 10 + literal([6, 6, 6])
    return stream[:nibbles]


def run_fixture(fixture, *args):
    """What largest_read_fixture writes with `args` and a file to write."""
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "stream")
        subprocess.run([fixture, *args, path], check=True)
        with open(path, "rb") as f:
            return f.read()


def largest_read_seeds(fixture):
    shapes = subprocess.run([fixture, "--shapes"], check=True, capture_output=True, text=True).stdout.split()
    seeds = {}
    for name in shapes:
        for from_end in SEED_DISTANCES:
            seeds[f"{name}_{from_end}_from_the_end"] = run_fixture(fixture, "--tail", name, str(from_end))
    # Tails as long as the target takes, so that the fuzzer mutates inputs
    # of every size up to the largest read from the start.
    seeds["rows_filling_the_read"] = to_bytes(literal(DIGITS) + rows_filling(2 * (READ_LIMIT - 9) - len(literal(DIGITS))))
    return seeds


# Streams of the largest read, for the decoder's target.
def largest_read_streams(fixture):
    return {
        "largest_read_of_low_yield_tokens": run_fixture(fixture, "end_marker", "1"),
        "largest_read_of_rows": to_bytes(literal(DIGITS) + rows_filling(2 * READ_LIMIT - len(literal(DIGITS)))),
    }


ENCODER_SEEDS = {
    "empty": b"",
    "one_byte": b"\x5a",
    "text": b"It was the best of times, it was the worst of times; it was the age of wisdom.\n" * 3,
    "run_of_one_byte": b"\x00" * 1000,
    "runs_of_one_nibble_at_odd_offsets": b"\x01" + b"\x11" * 300 + b"\x1f" + b"\xff" * 300,
    "every_byte_value": bytes(range(256)),
    "incompressible": bytes((i * 1103515245 + 12345) >> 16 & 0xFF for i in range(1024)),
}


def to_bytes(nibbles):
    if len(nibbles) % 2:
        nibbles = nibbles + [0]
    return bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def write_corpus(target, seeds):
    directory = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", target)
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} LARGEST_READ_FIXTURE (the test program, e.g. build/bin/largest_read_fixture)")
    fixture = sys.argv[1]
    for name, nibbles in SEEDS.items():
        assert all(0 <= n <= 15 for n in nibbles), name
    write_corpus("decoder", {name: to_bytes(nibbles) for name, nibbles in SEEDS.items()} | largest_read_streams(fixture))
    write_corpus("largest_read", largest_read_seeds(fixture))
    write_corpus("encoder", ENCODER_SEEDS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
