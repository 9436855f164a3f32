#!/usr/bin/env bash
# Whole-process time of nibdec against the copy floor, on the corpus.
#
#     bench/compare_process.sh [ROUNDS [RUNS]]
#
# For each file of bench/corpus/, compresses it with nibenc, then times with
# hyperfine `nibdec STREAM OUT` against `copy_floor STREAM OUT SIZE`: a
# small static C program (bench/copy_floor.c, built here) that only reads
# the stream and writes as many bytes as nibdec decodes it to. Each of
# ROUNDS rounds (default 5) times both commands on every input, RUNS times
# each (default 300), so that a change in the load of the machine during the
# run weighs on both alike. Prints, for each input, the median over the
# rounds of each command's median time and of the ratio nibdec / floor.
#
# Needs hyperfine (Debian: apt-get install hyperfine), a C compiler with a
# static libc, and python3. Builds nibdec and nibenc with the default preset
# when build/bin/ lacks them. Streams and outputs go to a temporary directory
# in /dev/shm where there is one, so the disk is not what is measured.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
runs=${2:-300}

if ! command -v hyperfine >/dev/null; then
    echo "hyperfine is missing (Debian: apt-get install hyperfine)"
    exit 1
fi
if [[ ! -x build/bin/nibdec || ! -x build/bin/nibenc ]]; then
    cmake --workflow --preset default >/dev/null
fi

scratch_parent=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && scratch_parent=/dev/shm
scratch=$(mktemp -d "$scratch_parent/nibdec-compare.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

cc -O2 -static -o "$scratch/copy_floor" bench/copy_floor.c

inputs=()
for original in bench/corpus/*; do
    case "$original" in *.md | *.py) continue ;; esac
    name=$(basename "$original")
    build/bin/nibenc "$original" "$scratch/$name.nib"
    build/bin/nibdec "$scratch/$name.nib" "$scratch/$name.out"
    cmp -s "$original" "$scratch/$name.out" || { echo "$name: nibdec does not give the file back"; exit 1; }
    inputs+=("$name")
done

for ((round = 1; round <= rounds; ++round)); do
    echo "round $round of $rounds"
    for name in "${inputs[@]}"; do
        stream="$scratch/$name.nib"
        hyperfine --shell=none --warmup 50 --runs "$runs" --style none \
            --export-json "$scratch/$name.$round.json" \
            -n nibdec "build/bin/nibdec $stream $scratch/$name.nibdec" \
            -n copy_floor "$scratch/copy_floor $stream $scratch/$name.floor $(stat -c %s "$scratch/$name.out")" \
            >"$scratch/hyperfine.log" 2>&1 || { cat "$scratch/hyperfine.log"; exit 1; }
    done
done

python3 - "$scratch" "$rounds" "${inputs[@]}" <<'PYTHON'
import json, os, statistics, sys

scratch, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
print(f"\n{'input':<12} {'stream':>7} {'nibdec':>8} {'floor':>8} {'ratio':>6}")
for name in names:
    timings = [json.load(open(f"{scratch}/{name}.{r}.json"))["results"] for r in range(1, rounds + 1)]
    nibdec = statistics.median(t[0]["median"] for t in timings)
    floor = statistics.median(t[1]["median"] for t in timings)
    ratio = statistics.median(t[0]["median"] / t[1]["median"] for t in timings)
    stream = os.path.getsize(f"{scratch}/{name}.nib")
    print(f"{name:<12} {stream:>7} {nibdec * 1e6:>5.0f} us {floor * 1e6:>5.0f} us {ratio:>6.3f}")
PYTHON
