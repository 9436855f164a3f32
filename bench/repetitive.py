#!/usr/bin/env python3
"""Writes the repetitive set: inputs of 65,536 bytes made of long repeats,
as assets often are (tiles, padded tables, repeated frames, firmware with
filled regions). Each is made from the corpus in bench/corpus/ or from a
fixed seed, so running this again writes the same bytes.

    bench/repetitive.py [DIRECTORY]

| file | what it is |
|---|---|
| text_again.txt | the first 35,536 bytes of text.txt, then its first 30,000 again |
| code_twice.bin | the first 32 KiB of code.bin, twice |
| random_32k_twice.bin | 32 KiB of random bytes, twice |
| random_8k_8.bin | 8 KiB of random bytes, 8 times |
| random_1k_64.bin | 1 KiB of random bytes, 64 times |
| tiles.bin | 256 tiles of 256 bytes, each one of 12 random tiles, drawn at random |
| records.bin | 1,024 records of 64 bytes: a number, a name of 4 to 12 random letters, zeros |

bench/compare_tools.py --repetitive and bench/encoder_scaling.py time them
beside the corpus.
"""

import random
import sys
from pathlib import Path

LIMIT = 65536
CORPUS = Path(__file__).resolve().parent / "corpus"


def text_again():
    text = (CORPUS / "text.txt").read_bytes()
    return text[:LIMIT - 30000] + text[:30000]


def code_twice():
    return (CORPUS / "code.bin").read_bytes()[:LIMIT // 2] * 2


def random_repeated(length, seed):
    return random.Random(seed).randbytes(length) * (LIMIT // length)


def tiles():
    rng = random.Random(12)
    shapes = [rng.randbytes(256) for _ in range(12)]
    return b"".join(rng.choice(shapes) for _ in range(LIMIT // 256))


def records():
    rng = random.Random(64)
    letters = b"abcdefghijklmnopqrstuvwxyz"
    table = bytearray()
    for number in range(LIMIT // 64):
        name = bytes(rng.choice(letters) for _ in range(rng.randint(4, 12)))
        record = number.to_bytes(4, "little") + name
        table += record + bytes(64 - len(record))
    return bytes(table)


INPUTS = {
    "text_again.txt": text_again,
    "code_twice.bin": code_twice,
    "random_32k_twice.bin": lambda: random_repeated(32768, 32),
    "random_8k_8.bin": lambda: random_repeated(8192, 8),
    "random_1k_64.bin": lambda: random_repeated(1024, 1),
    "tiles.bin": tiles,
    "records.bin": records,
}


def make(directory):
    """Writes every input of the set to `directory`; returns their paths, in order."""
    directory = Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    paths = []
    for name, make_input in INPUTS.items():
        data = make_input()
        assert len(data) == LIMIT, name
        (directory / name).write_bytes(data)
        paths.append(directory / name)
    return paths


def main():
    for path in make(sys.argv[1] if len(sys.argv) > 1 else "."):
        print(path)


if __name__ == "__main__":
    main()
