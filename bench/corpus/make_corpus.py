#!/usr/bin/env python3
"""Writes the generated files of the benchmark corpus: image.ppm, random.bin,
runs.bin and matches.bin. Each is made from a fixed seed or formula, so running this again
writes the same bytes. text.txt and code.bin are snapshots of this project's
own sources and compiled code (see README.md) and are not regenerated.

    make_corpus.py [DIRECTORY]
"""

import math
import os
import random
import sys

LIMIT = 65536


def image():
    """A 147 x 147 picture: a colour gradient, a checkerboard panel and
    three discs, as a binary PPM."""
    width = height = 147
    pixels = bytearray()
    discs = [(40, 45, 25, (230, 60, 40)), (105, 60, 30, (40, 90, 220)), (75, 115, 22, (250, 210, 30))]
    for y in range(height):
        for x in range(width):
            colour = (x * 255 // width, y * 255 // height, 128 + int(60 * math.sin((x + y) / 23)))
            if x > 100 and y > 100 and (x // 8 + y // 8) % 2 == 0:
                colour = (20, 20, 20)
            for cx, cy, r, disc in discs:
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    colour = disc
            pixels += bytes(colour)
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(pixels)


def random_bytes():
    return random.Random(20261222).randbytes(LIMIT)


def runs():
    """Runs of one byte value, from a single byte to a few thousand long."""
    rng = random.Random(4)
    data = bytearray()
    while len(data) < LIMIT:
        data += bytes([rng.choice(b"\x00\xff ABC\x55")]) * int(rng.expovariate(1 / 600) + 1)
    return bytes(data[:LIMIT])


def short_matches():
    """Words of two to four bytes drawn from a vocabulary of 200 random
    ones, half of them followed by a random byte: many short matches, at
    distances of all sizes, between short literal runs."""
    rng = random.Random(7)
    vocabulary = [rng.randbytes(rng.randint(2, 4)) for _ in range(200)]
    data = bytearray()
    while len(data) < LIMIT:
        data += rng.choice(vocabulary)
        if rng.random() < 0.5:
            data.append(rng.randrange(256))
    return bytes(data[:LIMIT])


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, make in [("image.ppm", image), ("random.bin", random_bytes), ("runs.bin", runs),
                       ("matches.bin", short_matches)]:
        with open(os.path.join(directory, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
