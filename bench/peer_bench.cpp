// The library's decoder beside liblz4's and libdeflate's, in process, on
// the corpus of bench/corpus/ and, where the machine has it, on 64 KiB of
// /usr/bin/cmake from offset 1 MiB (cmake.bin, as bench/compare_tools.py
// takes it). Each file is compressed at set-up: by nib_encode, by
// LZ4_compress_HC at level 12 and by libdeflate at level 12; each stream
// is then decoded over and over into the same 64 KiB, nib_decode in one
// workspace reused from call to call, LZ4_decompress_safe, and
// libdeflate_deflate_decompress with one decompressor. Every decoder's
// output is checked once against the file.
//
// Each reports its time, the tokens of its stream (lz4's sequences; for
// deflate none is counted) and ns_per_token; nib_decode also reports
// vs_lz4, its time over LZ4_decompress_safe's on the same file, beside
// token_ratio, its tokens over lz4's: the aim is vs_lz4 <= token_ratio,
// no more time a token than lz4's. And vs_deflate, its time over
// libdeflate's. Peers whose library the build did not find are left out
// (NIBDEC_HAVE_LZ4, NIBDEC_HAVE_DEFLATE).
//
//     peer_bench [benchmark flags]    # e.g. --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "listing/stream_walk.h"
#include "nibdec.h"

#if NIBDEC_HAVE_LZ4
#include <lz4.h>
#include <lz4hc.h>
#endif
#if NIBDEC_HAVE_DEFLATE
#include <libdeflate.h>
#endif

namespace {

using bytes = std::vector<std::uint8_t>;

constexpr std::size_t DECODED_MAX = NIB_DECODED_MAX;

struct input {
    std::string name;
    bytes data;
};

// 64 KiB of a large program, where there is one.
bytes program_slice()
{
    bytes program = bench::file_bytes("/usr/bin/cmake");
    constexpr std::size_t offset = 1 << 20;
    if (program.size() < offset + DECODED_MAX) {
        return {};
    }
    return {program.begin() + offset, program.begin() + offset + DECODED_MAX};
}

std::vector<input> inputs()
{
    std::vector<input> all;
    for (const bench::corpus_entry& entry : bench::corpus) {
        bytes data = bench::corpus_file(entry.file_name);
        if (data.size() > DECODED_MAX) {
            data.resize(DECODED_MAX);
        }
        all.push_back({entry.file_name, std::move(data)});
    }
    if (bytes slice = program_slice(); !slice.empty()) {
        all.push_back({"cmake.bin", std::move(slice)});
    }
    return all;
}

// What one decoder's runs gave, by input, for nib_decode's ratios: the
// mean seconds of a decode and the stream's tokens.
struct peer_run {
    double seconds;
    double tokens;
};
std::map<std::string, peer_run>& runs_of(const std::string& peer)
{
    static std::map<std::string, std::map<std::string, peer_run>> runs;
    return runs[peer];
}

// Checks the output once, runs the loop, reports time, tokens and
// ns_per_token, and keeps the run for the ratios.
template <class Decode>
void measure(benchmark::State& state, const input& in, const std::string& peer, double tokens, Decode decode_once)
{
    bytes out(DECODED_MAX);
    if (decode_once(out) != in.data.size() || !std::equal(in.data.begin(), in.data.end(), out.begin())) {
        state.SkipWithError("decoded output differs from the file");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode_once(out));
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double seconds = elapsed.count() / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(in.data.size()));
    if (tokens > 0) {
        state.counters["tokens"] = tokens;
        state.counters["ns_per_token"] = seconds * 1e9 / tokens;
    }
    runs_of(peer)[in.name] = {seconds, tokens};
}

// The tokens of a stream, end marker left out.
double nib_tokens(const bytes& stream)
{
    const listing::stream_walk walk = listing::walk_stream(stream);
    return static_cast<double>(walk.tokens.size() - (walk.has_end_marker ? 1 : 0));
}

void nib(benchmark::State& state, const input& in)
{
    bytes stream(nib_encode_bound(in.data.size()));
    std::size_t size = 0;
    if (nib_encode(in.data.data(), in.data.size(), stream.data(), stream.size(), &size) != NIB_OK) {
        state.SkipWithError("nib_encode failed");
        return;
    }
    stream.resize(size);
    std::vector<std::uint8_t> workspace(nib_workspace_size());
    measure(state, in, "nib", nib_tokens(stream), [&](bytes& out) {
        std::size_t decoded = 0;
        nib_decode(workspace.data(), stream.data(), stream.size(), out.data(), out.size(), &decoded, nullptr);
        return decoded;
    });
    const peer_run ours = runs_of("nib")[in.name];
    if (const auto lz4 = runs_of("lz4").find(in.name); lz4 != runs_of("lz4").end() && ours.seconds > 0) {
        state.counters["vs_lz4"] = ours.seconds / lz4->second.seconds;
        state.counters["token_ratio"] = ours.tokens / lz4->second.tokens;
    }
    if (const auto deflate = runs_of("deflate").find(in.name);
        deflate != runs_of("deflate").end() && ours.seconds > 0) {
        state.counters["vs_deflate"] = ours.seconds / deflate->second.seconds;
    }
}

#if NIBDEC_HAVE_LZ4
// The sequences of an lz4 block: a token byte, the literal length's
// extension bytes, the literals, then (but in the last sequence) a 2-byte
// offset and the match length's extension bytes.
double lz4_sequences(const bytes& block)
{
    std::size_t i = 0;
    double sequences = 0;
    const auto extension = [&](std::size_t value) {
        if (value == 15) {
            std::uint8_t b = 0;
            do {
                b = block[i++];
                value += b;
            } while (b == 255 && i < block.size());
        }
        return value;
    };
    while (i < block.size()) {
        const std::uint8_t token = block[i++];
        i += extension(token >> 4);
        ++sequences;
        if (i >= block.size()) {
            break;
        }
        i += 2;
        extension(token & 15);
    }
    return sequences;
}

void lz4(benchmark::State& state, const input& in)
{
    bytes block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(in.data.size()))));
    const int size =
        LZ4_compress_HC(reinterpret_cast<const char*>(in.data.data()), reinterpret_cast<char*>(block.data()),
                        static_cast<int>(in.data.size()), static_cast<int>(block.size()), 12);
    block.resize(static_cast<std::size_t>(size));
    measure(state, in, "lz4", lz4_sequences(block), [&](bytes& out) {
        const int decoded =
            LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(out.data()), size,
                                static_cast<int>(out.size()));
        return static_cast<std::size_t>(decoded < 0 ? 0 : decoded);
    });
}
#endif

#if NIBDEC_HAVE_DEFLATE
void deflate(benchmark::State& state, const input& in)
{
    libdeflate_compressor* const compressor = libdeflate_alloc_compressor(12);
    bytes stream(libdeflate_deflate_compress_bound(compressor, in.data.size()));
    stream.resize(
        libdeflate_deflate_compress(compressor, in.data.data(), in.data.size(), stream.data(), stream.size()));
    libdeflate_free_compressor(compressor);
    libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
    measure(state, in, "deflate", 0, [&](bytes& out) {
        std::size_t decoded = 0;
        libdeflate_deflate_decompress(decompressor, stream.data(), stream.size(), out.data(), out.size(), &decoded);
        return decoded;
    });
    libdeflate_free_decompressor(decompressor);
}
#endif

// The peers of each input run first, so that nib_decode can report its
// ratios to them.
const bool registered = [] {
    for (const input& in : inputs()) {
#if NIBDEC_HAVE_LZ4
        benchmark::RegisterBenchmark(("lz4/" + in.name).c_str(), lz4, in)->Unit(benchmark::kMicrosecond);
#endif
#if NIBDEC_HAVE_DEFLATE
        benchmark::RegisterBenchmark(("deflate/" + in.name).c_str(), deflate, in)->Unit(benchmark::kMicrosecond);
#endif
        benchmark::RegisterBenchmark(("nib_decode/" + in.name).c_str(), nib, in)->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
