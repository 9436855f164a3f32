#!/usr/bin/env python3
"""Writes the C header that the device programs decode: slices of the
benchmarks' corpus (bench/corpus/), each compressed by the built nibenc,
which also gives the stream's margin for decoding in place (--margin), as
C arrays of the stream and of the slice it must decode to.

    make_device_data.py NIBENC CORPUS_DIR OUT_HEADER
"""

import os
import subprocess
import sys
import tempfile

# name, file, offset, length: text, code and an image, where each decoder's
# speed is measured, and a run and random bytes, the longest and the
# shortest copies.
SLICES = [
    ("text", "text.txt", 0, 2048),
    ("code", "code.bin", 4096, 2048),
    ("image", "image.ppm", 16384, 2048),
    ("runs", "runs.bin", 0, 1024),
    ("random", "random.bin", 0, 256),
]


def c_array(name, data):
    rows = [", ".join(f"0x{b:02X}" for b in data[i:i + 16]) for i in range(0, len(data), 16)]
    body = ",\n    ".join(rows) if rows else "0"
    return f"static const unsigned char {name}[] = {{\n    {body}\n}};\n"


def main():
    nibenc, corpus, out = sys.argv[1:4]
    parts = ["/* The device programs' data, made by make_device_data.py from bench/corpus/\n"
             " * with nibenc: do not edit. */\n"]
    cases = []
    largest = 0
    with tempfile.TemporaryDirectory() as work:
        for name, file_name, offset, length in SLICES:
            with open(os.path.join(corpus, file_name), "rb") as f:
                f.seek(offset)
                data = f.read(length)
            raw, packed = os.path.join(work, name), os.path.join(work, name + ".nib")
            with open(raw, "wb") as f:
                f.write(data)
            result = subprocess.run([nibenc, "--margin", raw, packed], capture_output=True, text=True, check=True)
            margin = int(result.stdout.split()[-1])
            with open(packed, "rb") as f:
                stream = f.read()
            parts.append(c_array(f"{name}_stream", stream))
            parts.append(c_array(f"{name}_data", data))
            cases.append(f'    {{"{name}", {name}_stream, {len(stream)}, {name}_data, {len(data)}, {margin}}}')
            largest = max(largest, len(data) + margin, len(stream))
    parts.append("static const struct device_case device_cases[] = {\n" + ",\n".join(cases) + "\n};\n")
    parts.append(f"#define DEVICE_CASES {len(cases)}\n#define DEVICE_BUFFER {largest}\n")
    with open(out, "w") as f:
        f.write("\n".join(parts))


if __name__ == "__main__":
    main()
