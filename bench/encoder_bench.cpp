// Compression speed on the corpus of bench/corpus/: each file is read once,
// then compressed over and over. Reports the stream's size beside the time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "encoder/encoder.h"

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

// One benchmark for each corpus file, registered before main runs.
const bool registered = [] {
    for (const bench::corpus_entry& entry : bench::corpus) {
        benchmark::RegisterBenchmark((std::string("encode_file/") + entry.name).c_str(), encode_file,
                                     std::string(entry.file_name))
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
