#!/usr/bin/env python3
"""How nibenc's time grows with its input: the whole process on the first
1, 4, 16 and 64 KiB of each input of bench/compare_tools.py (the corpus and
the two real slices), beside zstd -19 on the same prefixes; with
--repetitive, on the whole of each input of the repetitive set of
bench/repetitive.py too, 64 KiB each, where the time should fall as the
input repeats more (a block of 32 KiB, 8 KiB, 1 KiB repeated).

    bench/encoder_scaling.py [--runs N] [--instructions] [--repetitive] [--out FILE]

Times each prefix with hyperfine (RUNS runs, default 20, after 3 warm-up
runs; nibenc and zstd -19 in one run, so that the load weighs on both
alike) and prints a Markdown table of the medians with the time per KiB.
--instructions adds the instructions of nibenc's whole process from
valgrind's callgrind, which do not depend on the load of the machine.
Near-linear growth shows as a time per KiB that stays about the same from
4 to 64 KiB (1 KiB is mostly the process's start). Needs hyperfine and
zstd (and valgrind for --instructions); builds nibenc as compare_tools.py
does.
"""

import argparse
import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import compare_tools  # noqa: E402
import repetitive  # noqa: E402

SIZES_KIB = [1, 4, 16, 64]


def median_times(commands, runs, scratch):
    command = ["hyperfine", "--shell=none", "--warmup", "3", "--runs", str(runs), "--style", "none",
               "--export-json", str(scratch / "scaling.json")]
    for name, argv in commands:
        command += ["-n", name, " ".join(argv)]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        compare_tools.fail(f"hyperfine failed:\n{result.stdout}{result.stderr}")
    return {r["command"]: r["median"] for r in json.load(open(scratch / "scaling.json"))["results"]}


def instructions(argv):
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                            capture_output=True, text=True)
    match = re.search(r"Collected : (\d+)", result.stderr)
    if result.returncode != 0 or not match:
        compare_tools.fail(f"valgrind failed on {' '.join(argv)}:\n{result.stderr}")
    return int(match.group(1))


def main():
    parser = argparse.ArgumentParser(description="nibenc's whole-process time on 1, 4, 16 and 64 KiB of each input.")
    parser.add_argument("--runs", type=int, default=20, help="hyperfine runs of each command (default 20)")
    parser.add_argument("--instructions", action="store_true", help="also count instructions with callgrind")
    parser.add_argument("--repetitive", action="store_true",
                        help="also time the whole of each input of the repetitive set")
    parser.add_argument("--out", type=Path, help="also write the table to this file")
    args = parser.parse_args()
    nibenc = compare_tools.programs()["nibenc"]
    print(f"Machine: {compare_tools.machine()}", flush=True)
    header = "| input | KiB | `nibenc` | per KiB | `zstd -19` | `nibenc` / `zstd -19` |"
    rule = "|---|---:|---:|---:|---:|---:|"
    if args.instructions:
        header += " instructions | per KiB |"
        rule += "---:|---:|"
    lines = [header, rule]
    with tempfile.TemporaryDirectory(prefix="nibenc-scaling.") as scratch_name:
        scratch = Path(scratch_name)
        inputs = [(original, SIZES_KIB) for original in compare_tools.corpus() + compare_tools.make_slices(scratch)]
        if args.repetitive:
            inputs += [(original, [64]) for original in repetitive.make(scratch / "repetitive")]
        for original, sizes in inputs:
            data = original.read_bytes()
            for kib in sizes:
                prefix = scratch / f"{original.name}.{kib}k"
                prefix.write_bytes(data[:kib * 1024])
                packed = str(scratch / "out.nib")
                times = median_times([("nibenc", [nibenc, str(prefix), packed]),
                                      ("zstd", ["zstd", "-19", "-q", "-f", str(prefix), "-o", packed + ".zst"])],
                                     args.runs, scratch)
                size = len(data[:kib * 1024]) / 1024
                line = (f"| `{original.name}` | {kib} | {times['nibenc'] * 1e3:.2f} ms | "
                        f"{times['nibenc'] * 1e3 / size:.3f} ms | {times['zstd'] * 1e3:.2f} ms | "
                        f"{times['nibenc'] / times['zstd']:.2f} |")
                if args.instructions:
                    count = instructions([nibenc, str(prefix), packed])
                    line += f" {count / 1e6:.1f} M | {count / 1e6 / size:.2f} M |"
                lines.append(line)
                print(line, flush=True)
    table = "\n".join(lines) + "\n"
    print(f"\nhyperfine, {args.runs} runs after 3 warm-up runs, medians\n\n{table}")
    if args.out:
        args.out.write_text(table)


if __name__ == "__main__":
    main()
