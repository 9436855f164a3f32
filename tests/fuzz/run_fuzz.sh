#!/usr/bin/env bash
# run_fuzz.sh SECONDS [TARGET]
#
# Builds the fuzz targets (preset fuzz: clang-14, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer, in build-fuzz/) and runs every one of them,
# or only TARGET (e.g. decoder), for SECONDS seconds, all at the same time.
# Each starts from its seed corpus, tests/fuzz/corpus/TARGET/, which it only
# reads; the inputs it adds go to build-fuzz/fuzz/TARGET/corpus/. Fails on any
# crash, sanitizer report, broken invariant, timeout or memory blow-up, and
# leaves the input that caused it in build-fuzz/fuzz/TARGET/findings/.
set -euo pipefail

usage() {
  echo "usage: $0 SECONDS [TARGET]"
  exit 1
}
[[ $# -ge 1 && $# -le 2 && $1 =~ ^[0-9]+$ && $1 -gt 0 ]] || usage
seconds=$1
cd "$(dirname "$0")/../.."
source_dir=$PWD

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

if [[ $# -eq 2 ]]; then
  targets=("$2")
  [[ -x build-fuzz/bin/$2_fuzz ]] || { echo "no fuzz target '$2' in build-fuzz/bin"; exit 1; }
else
  targets=()
  for program in build-fuzz/bin/*_fuzz; do
    target=${program#build-fuzz/bin/}
    targets+=("${target%_fuzz}")
  done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

declare -A pids
for target in "${targets[@]}"; do
  work=build-fuzz/fuzz/$target
  rm -rf "$work/findings"
  mkdir -p "$work/corpus" "$work/findings"
  # A hang of 10 s on one input counts as a finding; so does an RSS over 2 GB.
  # Inputs may be as long as READ_LIMIT bytes, the largest read, from the
  # start (-len_control=0): left to grow them a little at a time, libFuzzer
  # kept the decoder's inputs under 6,000 bytes for a quarter of an hour.
  build-fuzz/bin/"$target"_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=131069 -len_control=0 -print_final_stats=1 -artifact_prefix="$work/findings/" \
    "$work/corpus" "$source_dir/tests/fuzz/corpus/$target" >"$work/log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  work=build-fuzz/fuzz/$target
  if wait "${pids[$target]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
    # The sizes of the inputs the run kept (L: size/max_len on each NEW line).
    sizes=$(sed -n 's/.*NEW .* L: \([0-9]*\)\/.*/\1/p' "$work/log" | sort -n)
    echo "fuzz $target: no findings in ${seconds} s: $runs executions, $((per_second * 60)) a minute;" \
      "corpus $(find "$work/corpus" -type f | wc -l) inputs, $(wc -w <<<"$sizes") new, the largest new one" \
      "$(tail -n 1 <<<"${sizes:-0}") bytes, $(awk '$1 > 65536' <<<"$sizes" | wc -l) over 64 KiB (log: $work/log)"
  else
    failed=1
    echo "fuzz $target: FAILED, see $work/log; the input is in $work/findings/:"
    ls "$work/findings"
    tail -n 40 "$work/log"
  fi
done
exit "$failed"
