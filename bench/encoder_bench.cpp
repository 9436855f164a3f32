// Compression speed on the corpus of bench/corpus/: each file is read once,
// then compressed over and over. Reports the stream's size beside the time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/corpus_file.h"
#include "encoder/encoder.h"

namespace {

void encode_file(benchmark::State& state, const std::string& name)
{
    const std::vector<std::uint8_t> input = bench::corpus_file(name);
    if (input.empty()) {
        state.SkipWithError(("missing corpus file " + name).c_str());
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

}  // namespace

BENCHMARK_CAPTURE(encode_file, text, std::string("text.txt"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_file, code, std::string("code.bin"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_file, random, std::string("random.bin"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_file, image, std::string("image.ppm"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_file, runs, std::string("runs.bin"))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
