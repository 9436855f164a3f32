// Compression speed on the corpus of bench/corpus/: each file is read once,
// then compressed over and over. Reports the stream's size beside the time.
// The parse alone is timed too, over the matches it takes from the match
// finder, recorded once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "encoder/encoder.h"
#include "encoder/nibble_string.h"
#include "encoder/optimal_parse.h"

namespace {

void encode_file(benchmark::State& state, const std::string& file_name)
{
    const std::vector<std::uint8_t> input = bench::corpus_file(file_name);
    if (input.empty()) {
        state.SkipWithError(("missing corpus file " + file_name).c_str());
        return;
    }
    std::size_t stream_size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> stream = encoder::encode(input);
        stream_size = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
    state.counters["input_bytes"] = static_cast<double>(input.size());
    state.counters["stream_bytes"] = static_cast<double>(stream_size);
}

void parse_file(benchmark::State& state, const std::string& file_name)
{
    const std::vector<std::uint8_t> input = bench::corpus_file(file_name);
    if (input.empty()) {
        state.SkipWithError(("missing corpus file " + file_name).c_str());
        return;
    }
    const std::vector<std::uint8_t> nibbles = encoder::to_nibbles(input);
    const std::vector<encoder::class_matches> matches = encoder::matches_taken(nibbles);
    std::size_t tokens = 0;
    for (auto _ : state) {
        const std::vector<encoder::token> parse = encoder::parse_matches(matches);
        tokens = parse.size();
        benchmark::DoNotOptimize(parse.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
    state.counters["tokens"] = static_cast<double>(tokens);
}

// Two benchmarks for each corpus file, registered before main runs.
const bool registered = [] {
    for (const bench::corpus_entry& entry : bench::corpus) {
        benchmark::RegisterBenchmark((std::string("encode_file/") + entry.name).c_str(), encode_file,
                                     std::string(entry.file_name))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("parse_file/") + entry.name).c_str(), parse_file,
                                     std::string(entry.file_name))
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
