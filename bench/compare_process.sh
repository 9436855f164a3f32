#!/usr/bin/env bash
# Whole-process time of nibdec against two floors, on two streams of each
# file of the corpus.
#
#     bench/compare_process.sh [ROUNDS [RUNS]]
#
# The streams of each file of bench/corpus/ are nibenc's and the greedy
# encoder's (bench/greedy_encode.py), which has many more tokens. For each,
# hyperfine times `nibdec STREAM OUT` against
#   - the design floor, `nibdec_design_floor STREAM OUT`: nibdec with the
#     decoding taken out (bench/design_floor_decode.cpp), which reads, splits,
#     writes out_buf's decoded length with a memset, packs and writes, and
#   - the copy floor, `copy_floor STREAM OUT SIZE`: a small static C program
#     (bench/copy_floor.c, built here) that only reads the stream and writes
#     as many bytes as nibdec decodes it to.
# With NIBDEC_BEFORE=PATH, the nibdec at PATH (an earlier build, say) is
# timed too, in the same rounds, and the table gains its ratio to the copy
# floor and how far the current nibdec sits above it, in copy floors.
# Each of ROUNDS rounds (default 5) times the commands on every input,
# RUNS times each (default 300), so that a change in the load of the machine
# during the run weighs on all alike. Prints, for each input, the median over
# the rounds of each command's median time, of the ratios nibdec / copy floor
# and design floor / copy floor, and of their difference: how far decoding
# sits above the design floor, in copy floors.
#
# Needs hyperfine (Debian: apt-get install hyperfine), Google Benchmark (the
# bench preset builds the benchmarks too), a C compiler with a static libc,
# and python3. Configures build-bench/ with the bench preset when it is not
# there, and brings nibdec, nibenc and nibdec_design_floor in it up to date. Streams and
# outputs go to a temporary directory in /dev/shm where there is one, so the
# disk is not what is measured.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
runs=${2:-300}

if ! command -v hyperfine >/dev/null; then
    echo "hyperfine is missing (Debian: apt-get install hyperfine)"
    exit 1
fi
build=build-bench
[[ -f $build/CMakeCache.txt ]] || cmake --preset bench >/dev/null
cmake --build $build --target nibdec nibenc nibdec_design_floor >/dev/null

scratch_parent=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && scratch_parent=/dev/shm
scratch=$(mktemp -d "$scratch_parent/nibdec-compare.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

cc -O2 -static -o "$scratch/copy_floor" bench/copy_floor.c

# An input is named after its file, with .greedy for the greedy stream.
files=()
greedy_arguments=()
for original in bench/corpus/*; do
    case "$original" in *.md | *.py) continue ;; esac
    name=$(basename "$original")
    $build/bin/nibenc "$original" "$scratch/$name.nib"
    greedy_arguments+=("$original" "$scratch/$name.greedy.nib")
    files+=("$name")
done
python3 bench/greedy_encode.py "${greedy_arguments[@]}" >/dev/null
inputs=("${files[@]}" "${files[@]/%/.greedy}")
for name in "${inputs[@]}"; do
    $build/bin/nibdec "$scratch/$name.nib" "$scratch/$name.out"
    cmp -s "bench/corpus/${name%.greedy}" "$scratch/$name.out" || { echo "$name: nibdec does not give the file back"; exit 1; }
done
before=${NIBDEC_BEFORE:-}

for ((round = 1; round <= rounds; ++round)); do
    echo "round $round of $rounds"
    for name in "${inputs[@]}"; do
        stream="$scratch/$name.nib"
        size=$(stat -c %s "$scratch/$name.out")
        NIBDEC_DECODED_BYTES=$size hyperfine --shell=none --warmup 50 --runs "$runs" --style none \
            --export-json "$scratch/$name.$round.json" \
            -n nibdec "$build/bin/nibdec $stream $scratch/$name.nibdec" \
            -n design_floor "$build/bin/nibdec_design_floor $stream $scratch/$name.design" \
            -n copy_floor "$scratch/copy_floor $stream $scratch/$name.floor $size" \
            ${before:+-n before "$before $stream $scratch/$name.before"} \
            >"$scratch/hyperfine.log" 2>&1 || { cat "$scratch/hyperfine.log"; exit 1; }
    done
done

python3 - "$scratch" "$rounds" "${inputs[@]}" <<'PYTHON'
import json, os, statistics, sys

scratch, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
with_before = os.environ.get("NIBDEC_BEFORE", "") != ""
print(f"\n{'input':<20} {'stream':>7} {'nibdec':>8} {'design':>8} {'copy':>8} "
      f"{'nibdec/copy':>11} {'design/copy':>11} {'above design':>12}"
      + (f" {'before/copy':>11} {'above before':>12}" if with_before else ""))
for name in names:
    timings = [json.load(open(f"{scratch}/{name}.{r}.json"))["results"] for r in range(1, rounds + 1)]
    nibdec, design, copy = (statistics.median(t[k]["median"] for t in timings) for k in range(3))
    ratio = [t[0]["median"] / t[2]["median"] for t in timings]
    design_ratio = [t[1]["median"] / t[2]["median"] for t in timings]
    above = statistics.median(r - d for r, d in zip(ratio, design_ratio))
    stream = os.path.getsize(f"{scratch}/{name}.nib")
    line = (f"{name:<20} {stream:>7} {nibdec * 1e6:>5.0f} us {design * 1e6:>5.0f} us {copy * 1e6:>5.0f} us "
            f"{statistics.median(ratio):>11.3f} {statistics.median(design_ratio):>11.3f} {above:>12.3f}")
    if with_before:
        before_ratio = [t[3]["median"] / t[2]["median"] for t in timings]
        above_before = statistics.median(r - b for r, b in zip(ratio, before_ratio))
        line += f" {statistics.median(before_ratio):>11.3f} {above_before:>12.3f}"
    print(line)
PYTHON
