// Decoding speed on the corpus of bench/corpus/, on two streams of each
// file: nibenc's, made at set-up, and the greedy encoder's
// (bench/greedy_encode.py, made by the build), which has many more tokens.
// Each is decoded over and over, by nibdec's decoder (split,
// decode and pack through the process-wide buffers, as one run of the
// program does after its read) and by the one-nibble-at-a-time reference
// decoder (decode, then pack). Both report bytes of output per second; the
// decoder also reports `vs_reference`, how many times faster it ran than
// the reference on the same input in the same run.
//
//     decoder_bench [--quick_loop=window|bmi2|portable] [benchmark flags]
//
// --quick_loop chooses the decoder's quick loop (codec/decoder.h), the
// window loop by default, where the processor has it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/corpus.h"
#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "encoder/encoder.h"
#include "encoder/nibble_string.h"
#include "tests/reference/reference_decoder.h"

namespace {

using bytes = std::vector<std::uint8_t>;

struct corpus_input {
    bytes original;
    bytes stream;
};

corpus_input compressed(const std::string& file_name)
{
    bytes original = bench::corpus_file(file_name);
    bytes stream = encoder::encode(original);
    return {std::move(original), std::move(stream)};
}

corpus_input compressed_greedily(const std::string& file_name)
{
    bytes stream = bench::file_bytes(std::string(NIBDEC_GREEDY_DIR) + "/" + file_name + ".nib");
    return {stream.empty() ? bytes() : bench::corpus_file(file_name), std::move(stream)};
}

using compressor = corpus_input (*)(const std::string& file_name);

// Seconds per decode of the reference, by input name, for the ratio.
std::map<std::string, double>& reference_seconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

// Runs the benchmark loop around `decode_once` and reports the output rate;
// returns the mean wall-clock seconds of one decode. `output_of` turns what
// `decode_once` returns into the decoded bytes, to check them once.
template <class Decode, class Output>
double measure(benchmark::State& state, const corpus_input& input, Decode decode_once, Output output_of)
{
    if (input.original.empty()) {
        state.SkipWithError("missing corpus file or greedy stream");
        return 0;
    }
    if (output_of(decode_once()) != input.original) {
        state.SkipWithError("decoded output differs from the corpus file");
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode_once());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.original.size()));
    state.counters["stream_bytes"] = static_cast<double>(input.stream.size());
    return elapsed.count() / static_cast<double>(state.iterations());
}

// What a run of nibdec does between its read and its write; returns the
// number of output bytes, which are then in out_buf. The stream goes back
// into in_buf each time; the rest of both buffers stays as a run leaves it,
// which the next run of the same stream does not read.
std::int32_t nibdec_decode(codec::nibble_buffers& buffers, const bytes& stream, codec::quick_loop loop)
{
    std::memcpy(buffers.in_buf, stream.data(), stream.size());
    codec::split_nibbles(buffers, static_cast<std::int32_t>(stream.size()));
    buffers.out_len = 0;
    codec::decode_stream(buffers, loop);
    return codec::pack_nibbles(buffers);
}

// The buffers of the decoder's runs, static as nibdec's, and the quick loop
// it runs.
codec::nibble_buffers buffers;
codec::quick_loop loop_chosen = codec::quick_loop::window;

// Takes --quick_loop=NAME out of the arguments; false for an unknown NAME.
bool take_quick_loop_argument(int& argc, char** argv)
{
    const std::string flag = "--quick_loop=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(flag, 0) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        const std::string name = argument.substr(flag.size());
        if (name == "window") {
            loop_chosen = codec::quick_loop::window;
        } else if (name == "bmi2") {
            loop_chosen = codec::quick_loop::bmi2;
        } else if (name == "portable") {
            loop_chosen = codec::quick_loop::portable;
        } else {
            std::fprintf(stderr, "unknown quick loop: %s (window, bmi2 or portable)\n", name.c_str());
            return false;
        }
    }
    argc = kept;
    return true;
}

void reference_decoder(benchmark::State& state, const std::string& name, const std::string& file_name,
                       compressor compress)
{
    const corpus_input input = compress(file_name);
    reference_seconds()[name] = measure(
        state, input, [&input] { return encoder::to_bytes(reference::decode(input.stream).nibbles); },
        [](bytes output) { return output; });
}

void decoder(benchmark::State& state, const std::string& name, const std::string& file_name, compressor compress)
{
    const corpus_input input = compress(file_name);
    codec::reset_buffers(buffers);
    const double seconds = measure(
        state, input, [&input] { return nibdec_decode(buffers, input.stream, loop_chosen); },
        [](std::int32_t m) { return bytes(buffers.out_buf, buffers.out_buf + m); });
    const auto reference = reference_seconds().find(name);
    if (seconds > 0 && reference != reference_seconds().end()) {
        state.counters["vs_reference"] = reference->second / seconds;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!take_quick_loop_argument(argc, argv)) {
        return 1;
    }
    // Each input's reference run comes first, so that its decoder run can report the ratio.
    const std::pair<const char*, compressor> kinds[] = {{"", compressed}, {".greedy", compressed_greedily}};
    for (const auto& [suffix, compress] : kinds) {
        for (const bench::corpus_entry& entry : bench::corpus) {
            const std::string name = entry.name + std::string(suffix);
            const std::string file_name = entry.file_name;
            benchmark::RegisterBenchmark(("reference/" + name).c_str(), reference_decoder, name, file_name, compress)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("decoder/" + name).c_str(), decoder, name, file_name, compress)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
