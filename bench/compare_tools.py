#!/usr/bin/env python3
"""Compressed size, whole-process compression time and whole-process decode
time of nibenc/nibdec beside lz4, gzip, zstd and xz, on the corpus and on two
slices of real files.

    bench/compare_tools.py [--rounds N] [--runs N] [--compress-runs N] [--warmup N]
                           [--quick] [--repetitive] [--out DIR] [--chart PNG] [--no-chart]

The inputs are the files of bench/corpus/ and, where this machine has them,
two real 64 KiB slices: gpl.txt, the first 65,536 bytes of the GPL texts in
/usr/share/common-licenses (GPL-3, then GPL-2 and GPL-1), and cmake.bin,
65,536 bytes of the /usr/bin/cmake executable from offset 1 MiB (machine
code; it differs with the cmake version installed); with --repetitive, the
repetitive set of bench/repetitive.py besides (blocks repeated, a text
followed by part of itself, tiles, a padded table), made from the corpus
and fixed seeds. For each input,
compresses it with `nibenc`, `lz4 -9`, `gzip -9 -n`, `zstd -19` and `xz -9`,
checks that each tool's decoder gives the input back, then times with
hyperfine the whole process of each compressor compressing a copy of the
input to a file, and of each decoder decoding its own file to a file:

    nibenc IN OUT          lz4 -9 -q -f IN OUT    zstd -19 -q -f IN -o OUT
    gzip -9 -n -k -f IN    xz -9 -k -f IN
    nibdec IN OUT          lz4 -d -q -f IN OUT    zstd -d -q -f IN -o OUT
    gzip -d -k -f IN       xz -d -k -f IN

gzip and xz have no option for an output path: with -k they write the file
named by their input with (or without) its suffix, next to it, which is the
file they write here. Each of ROUNDS rounds (default 10) times the five
compressors on every input, COMPRESS_RUNS times each (default 20), then the
five decoders, RUNS times each (default 150), after WARMUP warm-up runs
(default 20; 3 for the compressors), in an order that turns by one each
round, so that a change in the load of the machine weighs on all alike. The
figures are the medians over the rounds of each program's median time and
of its ratio to nibenc's or nibdec's in the same round.

Prints the machine, the tool versions and a Markdown table, and writes to
DIR (default build/compare_tools/) the table (table.md), every round's
medians (results.json) and the chart (compare_tools.png, or PNG): for each
input, compressed size against compression time and against decode time,
every panel on the same logarithmic time axis. --quick is a check that all
of it still works (1 round of 10 decode runs and 2 compression runs); its
figures mean little.

Needs lz4, zstd, xz-utils, gzip and hyperfine, and python3-matplotlib for
the chart (Debian packages); installs nothing. Where the python3 running it
lacks matplotlib and /usr/bin/python3 has it, runs again under that one.
Builds nibdec and nibenc with the default preset when build/bin/ lacks
them; NIBDEC_BIN=DIR takes those of DIR instead. Compressed files and outputs go to a temporary directory in /dev/shm
where there is one, so the disk is not what is measured. Pin it to one core
for steady figures: taskset -c 13 bench/compare_tools.py
"""

import argparse
import filecmp
import json
import os
import platform
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import repetitive  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
CORPUS = ROOT / "bench" / "corpus"
DEBIAN_PYTHON = "/usr/bin/python3"


@dataclass
class Tool:
    name: str  # the decoder's name, as timed
    compress_label: str
    decode_label: str
    suffix: str
    # Argument lists; {in} is the original, {packed} the compressed file,
    # {out} the decoded one, a copy of the original. A compress command
    # without {packed} writes the compressed file to standard output. The
    # timed compression compresses {out} to {packed}.
    compress: list
    timed_compress: list
    decode: list
    package: str  # the Debian package of an installed tool; None for this project's own

    def program(self):
        return self.decode[0]


TOOLS = [
    Tool("nibdec", "nibenc", "nibdec", ".nib",
         ["{nibenc}", "{in}", "{packed}"], ["{nibenc}", "{out}", "{packed}"],
         ["{nibdec}", "{packed}", "{out}"], None),
    Tool("lz4", "lz4 -9", "lz4 -d", ".lz4",
         ["lz4", "-9", "-q", "-f", "{in}", "{packed}"], ["lz4", "-9", "-q", "-f", "{out}", "{packed}"],
         ["lz4", "-d", "-q", "-f", "{packed}", "{out}"], "lz4"),
    Tool("gzip", "gzip -9 -n", "gzip -d", ".gz",
         ["gzip", "-9", "-n", "-c", "{in}"], ["gzip", "-9", "-n", "-k", "-f", "{out}"],
         ["gzip", "-d", "-k", "-f", "{packed}"], "gzip"),
    Tool("zstd", "zstd -19", "zstd -d", ".zst",
         ["zstd", "-19", "-q", "-f", "{in}", "-o", "{packed}"], ["zstd", "-19", "-q", "-f", "{out}", "-o", "{packed}"],
         ["zstd", "-d", "-q", "-f", "{packed}", "-o", "{out}"], "zstd"),
    Tool("xz", "xz -9", "xz -d", ".xz",
         ["xz", "-9", "-c", "{in}"], ["xz", "-9", "-k", "-f", "{out}"],
         ["xz", "-d", "-k", "-f", "{packed}"], "xz-utils"),
]

# The real slices: (name, source files concatenated, offset, length).
SLICE_LENGTH = 65536
SLICES = [
    ("gpl.txt", ["/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/GPL-2",
                 "/usr/share/common-licenses/GPL-1"], 0),
    ("cmake.bin", ["/usr/bin/cmake"], 1 << 20),
]


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def parse_args():
    parser = argparse.ArgumentParser(
        description="Sizes and whole-process compression and decode times of nibenc/nibdec, lz4, gzip, "
                    "zstd and xz on bench/corpus/ and two slices of real files.")
    parser.add_argument("--rounds", type=int, default=10, help="rounds over every input (default 10)")
    parser.add_argument("--runs", type=int, default=150,
                        help="hyperfine runs of each decoder on each input in a round (default 150)")
    parser.add_argument("--compress-runs", type=int, default=20,
                        help="hyperfine runs of each compressor on each input in a round (default 20)")
    parser.add_argument("--warmup", type=int, default=20, help="hyperfine warm-up runs (default 20)")
    parser.add_argument("--quick", action="store_true",
                        help="1 round of 10 decode and 2 compression runs after 3 warm-up runs: "
                             "checks that it all works")
    parser.add_argument("--repetitive", action="store_true",
                        help="add the repetitive set of bench/repetitive.py to the inputs")
    parser.add_argument("--out", type=Path, default=ROOT / "build" / "compare_tools",
                        help="where the table, the results and the chart go (default build/compare_tools/)")
    parser.add_argument("--chart", type=Path, help="where the chart goes (default OUT/compare_tools.png)")
    parser.add_argument("--no-chart", action="store_true", help="draw no chart (needs no matplotlib)")
    args = parser.parse_args()
    if args.quick:
        args.rounds, args.runs, args.compress_runs, args.warmup = 1, 10, 2, 3
    if args.rounds < 1 or args.runs < 2 or args.compress_runs < 2 or args.warmup < 0:
        parser.error("needs at least 1 round of 2 runs, and no negative warm-up")
    if args.chart is None:
        args.chart = args.out / "compare_tools.png"
    return args


def has_matplotlib(python):
    return subprocess.run([python, "-c", "import matplotlib"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def check_requirements(args):
    """Stops with the Debian packages to install when something is missing; runs
    again under Debian's python3 when only that one has matplotlib."""
    missing = [tool.package for tool in TOOLS if tool.package and not shutil.which(tool.program())]
    if not shutil.which("hyperfine"):
        missing.append("hyperfine")
    if not args.no_chart:
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            if (os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON)
                    and os.access(DEBIAN_PYTHON, os.X_OK) and has_matplotlib(DEBIAN_PYTHON)):
                print(f"{sys.executable} has no matplotlib: running under {DEBIAN_PYTHON}", flush=True)
                os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, __file__] + sys.argv[1:])
            missing.append("python3-matplotlib")
    if missing:
        hint = "; --no-chart does without python3-matplotlib" if "python3-matplotlib" in missing else ""
        fail(f"Missing: {' '.join(missing)} (Debian: apt-get install {' '.join(missing)}{hint})")


def programs():
    """nibdec and nibenc of build/bin/, built there where they are missing, or
    of the directory NIBDEC_BIN names, which must hold both."""
    if os.environ.get("NIBDEC_BIN"):
        directory = Path(os.environ["NIBDEC_BIN"])
        nibdec, nibenc = directory / "nibdec", directory / "nibenc"
        if not (os.access(nibdec, os.X_OK) and os.access(nibenc, os.X_OK)):
            fail(f"NIBDEC_BIN={directory} holds no nibdec and nibenc")
        return {"nibdec": str(nibdec), "nibenc": str(nibenc)}
    nibdec, nibenc = ROOT / "build" / "bin" / "nibdec", ROOT / "build" / "bin" / "nibenc"
    if not (os.access(nibdec, os.X_OK) and os.access(nibenc, os.X_OK)):
        print("Building nibdec and nibenc (cmake --workflow --preset default)", flush=True)
        subprocess.run(["cmake", "--workflow", "--preset", "default"], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
    return {"nibdec": str(nibdec), "nibenc": str(nibenc)}


def corpus():
    return sorted(path for path in CORPUS.iterdir()
                  if path.is_file() and path.suffix not in (".md", ".py"))


def make_slices(scratch):
    """The real slices this machine has the files for, written to scratch/inputs/."""
    directory = scratch / "inputs"
    directory.mkdir()
    made = []
    for name, sources, offset in SLICES:
        if not all(os.path.isfile(source) for source in sources):
            print(f"No {name}: this machine lacks {', '.join(sources)}", flush=True)
            continue
        data = b"".join(open(source, "rb").read() for source in sources)[offset:offset + SLICE_LENGTH]
        if len(data) < SLICE_LENGTH:
            print(f"No {name}: {', '.join(sources)} too short", flush=True)
            continue
        (directory / name).write_bytes(data)
        made.append(directory / name)
    return made


def first_line(command):
    result = subprocess.run(command, capture_output=True, text=True)
    return (result.stdout or result.stderr).strip().splitlines()[0]


def version_of(program):
    match = re.search(r"v?(\d+\.\d+(?:\.\d+)?)", first_line([program, "--version"]))
    return match.group(1) if match else "?"


def machine():
    model = "unknown processor"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    cores = sorted(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else []
    pinned = (f"pinned to core {cores[0]}" if len(cores) == 1
              else f"on {len(cores)} of {os.cpu_count()} cores (not pinned)")
    return f"{model}, {os.cpu_count()} cores, Linux {platform.release()}; {pinned}"


class Paths:
    """Where each tool's compressed and decoded files of an input go: a directory
    of the tool's own, the decoded file named as the input (as gzip and xz do)."""

    def __init__(self, scratch, tool, original, values):
        directory = scratch / tool.name
        directory.mkdir(exist_ok=True)
        self.original = original
        self.packed = directory / (original.name + tool.suffix)
        self.out = directory / original.name
        self.values = dict(values, **{"in": str(original), "packed": str(self.packed), "out": str(self.out)})

    def argv(self, template):
        return [part.format(**self.values) for part in template]


def compress_and_check(tool, paths):
    """Compresses the input, decodes it once and checks it comes back; returns the compressed size."""
    command = paths.argv(tool.compress)
    if "{packed}" in tool.compress:
        result = subprocess.run(command, capture_output=True)
    else:
        with open(paths.packed, "wb") as packed:
            result = subprocess.run(command, stdout=packed, stderr=subprocess.PIPE)
    if result.returncode != 0:
        fail(f"{' '.join(command)} failed: {result.stderr.decode(errors='replace')}")
    paths.out.unlink(missing_ok=True)
    command = paths.argv(tool.decode)
    result = subprocess.run(command, capture_output=True)
    if result.returncode != 0 or not paths.out.is_file():
        fail(f"{' '.join(command)} failed: {(result.stdout + result.stderr).decode(errors='replace')}")
    if not filecmp.cmp(paths.original, paths.out, shallow=False):
        fail(f"{tool.decode_label} does not give {paths.original.name} back")
    return paths.packed.stat().st_size


def hyperfine(command_of, order, paths, runs, warmup, scratch, name):
    """One hyperfine run of a command of each tool on one input; returns {tool: median seconds}."""
    command = ["hyperfine", "--shell=none", "--warmup", str(warmup), "--runs", str(runs),
               "--style", "none", "--export-json", str(scratch / "round.json")]
    for tool in order:
        command += ["-n", tool.name, shlex.join(paths[tool.name].argv(command_of(tool)))]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"hyperfine failed on {name}:\n{result.stdout}{result.stderr}")
    results = json.load(open(scratch / "round.json"))["results"]
    return {result["command"]: result["median"] for result in results}


def time_round(round_index, args, inputs, scratch):
    """One round: per input, a hyperfine run of the five compressors and one of
    the five decoders; returns {"compress"|"decode": {input: {tool: median seconds}}}."""
    order = TOOLS[round_index % len(TOOLS):] + TOOLS[:round_index % len(TOOLS)]
    medians = {"compress": {}, "decode": {}}
    for name, paths in inputs.items():
        medians["compress"][name] = hyperfine(lambda tool: tool.timed_compress, order, paths, args.compress_runs,
                                              min(args.warmup, 3), scratch, name)
        medians["decode"][name] = hyperfine(lambda tool: tool.decode, order, paths, args.runs, args.warmup,
                                            scratch, name)
    return medians


def summarise(names, sizes, rounds):
    """Medians over the rounds: {input: {tool: {...}}}, times and ratios to
    nibenc's and nibdec's under "compress" and "decode"."""
    summary = {}
    for name in names:
        summary[name] = {}
        for tool in TOOLS:
            figures = {"size": sizes[name][tool.name]}
            for kind in ("compress", "decode"):
                times = [r[kind][name][tool.name] for r in rounds]
                ratios = [r[kind][name][tool.name] / r[kind][name]["nibdec"] for r in rounds]
                figures[kind] = {"time": statistics.median(times), "ratio": statistics.median(ratios),
                                 "ratio_low": min(ratios), "ratio_high": max(ratios)}
            summary[name][tool.name] = figures
    return summary


def milliseconds(seconds):
    return f"{seconds * 1e3:,.2f} ms" if seconds < 0.01 else f"{seconds * 1e3:,.1f} ms"


def markdown_table(names, originals, summary):
    lines = ["| input | compressor | bytes | of input | compression time | time / `nibenc`'s "
             "| decoder | decode time | time / `nibdec`'s |",
             "|---|---|---:|---:|---:|---:|---|---:|---:|"]
    for name in names:
        for index, tool in enumerate(TOOLS):
            figures = summary[name][tool.name]
            first = f"`{name}` ({originals[name]:,} bytes)" if index == 0 else ""
            lines.append(f"| {first} | `{tool.compress_label}` | {figures['size']:,} | "
                         f"{100 * figures['size'] / originals[name]:.1f} % | "
                         f"{milliseconds(figures['compress']['time'])} | {figures['compress']['ratio']:.2f} | "
                         f"`{tool.decode_label}` | {milliseconds(figures['decode']['time'])} | "
                         f"{figures['decode']['ratio']:.2f} |")
    return "\n".join(lines) + "\n"


def draw_chart(path, names, originals, summary, subtitle):
    """Two panels per input, compressed size against compression time and
    against decode time, all on one logarithmic time axis and, where every
    input's sizes allow, one size axis. Hollow markers of sizes that shrink
    in drawing order keep points that land on one another visible, one
    inside the other, with nibenc/nibdec's filled star on top."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.ticker import FuncFormatter

    styles = {"xz": ("#ff7f0e", "s", 15), "zstd": ("#9467bd", "D", 12), "gzip": ("#2ca02c", "o", 10),
              "lz4": ("#1f77b4", "^", 8), "nibdec": ("#d62728", "*", 9)}
    drawing_order = ["xz", "zstd", "gzip", "lz4", "nibdec"]
    tools = {tool.name: tool for tool in TOOLS}
    times = [f[kind]["time"] for per_tool in summary.values() for f in per_tool.values()
             for kind in ("compress", "decode")]
    left, right = min(times) * 1e3 / 1.6, max(times) * 1e3 * 1.6
    percent = {name: {t: 100 * summary[name][t]["size"] / originals[name] for t in tools} for name in names}
    # One size axis for the inputs whose largest stream is at least a tenth
    # of the input; the others (runs of one byte) get one of their own.
    common_top = 1.12 * max(max(p.values()) for p in percent.values())
    own_scale = {name: max(percent[name].values()) < 10 for name in names}

    columns = 4  # two inputs a row, each a compression and a decode panel
    rows = (2 * len(names) + columns - 1) // columns
    figure, axes = plt.subplots(rows, columns, figsize=(13, 2.55 * rows + 1.0), squeeze=False)
    for index, name in enumerate(names):
        top = 1.25 * max(percent[name].values()) if own_scale[name] else common_top
        for side, kind in enumerate(("compress", "decode")):
            ax = axes[(2 * index) // columns][(2 * index) % columns + side]
            for tool_name in drawing_order:
                colour, marker, size = styles[tool_name]
                tool = tools[tool_name]
                filled = tool_name == "nibdec"
                ax.plot(summary[name][tool_name][kind]["time"] * 1e3, percent[name][tool_name], marker=marker,
                        markersize=size + (6 if filled else 0), linestyle="none", color=colour,
                        markerfacecolor=colour if filled else "none", markeredgewidth=1.6, alpha=0.9,
                        zorder=3 if filled else 2,
                        label=f"{tool.compress_label} / {tool.decode_label}")
            ax.set_xscale("log")
            ax.set_xlim(left, right)
            ax.set_ylim(0, top)
            ax.xaxis.set_major_formatter(FuncFormatter(lambda v, _: f"{v:g}"))
            ax.grid(True, which="both", color="#e4e4e4", linewidth=0.6)
            ax.tick_params(labelsize=8)
            what = "compression" if kind == "compress" else "decode"
            scale = ", own size scale" if own_scale[name] else ""
            ax.set_title(f"{name}: {what}{scale}", fontsize=9.5)
            ax.set_xlabel(f"{what} time, whole process (ms, log)", fontsize=8)
            if side == 0:
                ax.set_ylabel("size, % of input", fontsize=8)
    for index in range(2 * len(names), rows * columns):
        axes[index // columns][index % columns].axis("off")
    handles, labels = axes[0][0].get_legend_handles_labels()
    figure.legend(handles[::-1], labels[::-1], loc="upper center", ncol=len(TOOLS), fontsize=9, frameon=False,
                  bbox_to_anchor=(0.5, 0.998), handletextpad=0.3, columnspacing=1.4)
    figure.text(0.5, 0.004, f"{subtitle} Lower and further left is better.", ha="center", va="bottom",
                fontsize=7.5, color="#555555")
    figure.tight_layout(rect=(0, 0.035, 1, 0.965))
    path.parent.mkdir(parents=True, exist_ok=True)
    figure.savefig(path, dpi=90)
    plt.close(figure)


def main():
    args = parse_args()
    check_requirements(args)
    values = programs()
    originals = corpus()
    if not originals:
        fail(f"No files in {CORPUS}")

    method = (f"hyperfine, {args.rounds} round{'s' * (args.rounds > 1)} of {args.compress_runs} runs of each "
              f"compressor and {args.runs} of each decoder after {args.warmup} warm-up runs (compressors: "
              f"{min(args.warmup, 3)}); medians over the rounds")
    where = machine()
    versions = ", ".join(f"{program} {version_of(program)}"
                         for program in [tool.program() for tool in TOOLS if tool.package] + ["hyperfine"])
    print(f"Machine: {where}\nTools: {versions}", flush=True)

    scratch_parent = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    with tempfile.TemporaryDirectory(prefix="nibdec-tools.", dir=scratch_parent) as scratch_name:
        scratch = Path(scratch_name)
        originals += make_slices(scratch)
        if args.repetitive:
            originals += repetitive.make(scratch / "repetitive")
        names = [original.name for original in originals]
        lengths = {original.name: original.stat().st_size for original in originals}
        inputs, sizes = {}, {}
        for original in originals:
            inputs[original.name] = {tool.name: Paths(scratch, tool, original, values) for tool in TOOLS}
            sizes[original.name] = {tool.name: compress_and_check(tool, inputs[original.name][tool.name])
                                    for tool in TOOLS}
        print(f"Every decoder gives every input back. Timing: {method}", flush=True)
        rounds = []
        for index in range(args.rounds):
            print(f"round {index + 1} of {args.rounds}", flush=True)
            rounds.append(time_round(index, args, inputs, scratch))

    summary = summarise(names, sizes, rounds)
    table = markdown_table(names, lengths, summary)

    args.out.mkdir(parents=True, exist_ok=True)
    (args.out / "table.md").write_text(table)
    json.dump({"machine": where, "tools": versions, "method": method, "sizes": sizes,
               "input_sizes": lengths, "rounds": rounds, "summary": summary},
              open(args.out / "results.json", "w"), indent=1)
    if not args.no_chart:
        draw_chart(args.chart, names, lengths, summary, f"{where}; {method}.\n{versions}.")

    print(f"\n{'input':<12} {'tool':<7} {'bytes':>7} {'compress':>10} {'ratio':>6} {'decode':>10} {'ratio':>6}"
          "  (ratios' lowest-highest over rounds)")
    for name in names:
        for tool in TOOLS:
            f = summary[name][tool.name]
            c, d = f["compress"], f["decode"]
            print(f"{name:<12} {tool.name:<7} {f['size']:>7} {c['time'] * 1e3:>7.2f} ms {c['ratio']:>6.2f}"
                  f" {d['time'] * 1e3:>7.3f} ms {d['ratio']:>6.2f}"
                  f"  ({c['ratio_low']:.2f}-{c['ratio_high']:.2f}; {d['ratio_low']:.2f}-{d['ratio_high']:.2f})")
    print(f"\n{method}\n\n{table}")
    print(f"Wrote {args.out / 'table.md'}, {args.out / 'results.json'}"
          + ("" if args.no_chart else f" and {args.chart}"))


if __name__ == "__main__":
    main()
