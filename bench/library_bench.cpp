// The library's calls on the corpus: nib_decode in a workspace reused from
// call to call, and with a NULL one, which it allocates and frees each
// time; the same on the first 4 KiB of each file's data; and nib_encode,
// with the most bytes it had allocated at once (peak_bytes) and the number
// of its allocations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/allocation_count.h"
#include "bench/corpus.h"
#include "nibdec.h"

namespace {

using bytes = std::vector<std::uint8_t>;

bytes encoded(const bytes& data)
{
    bytes stream(nib_encode_bound(data.size()));
    std::size_t size = 0;
    if (nib_encode(data.data(), data.size(), stream.data(), stream.size(), &size) != NIB_OK) {
        std::abort();
    }
    stream.resize(size);
    return stream;
}

void decode(benchmark::State& state, const bytes& data, bool with_workspace)
{
    const bytes stream = encoded(data);
    std::vector<std::uint8_t> workspace(nib_workspace_size());
    bytes out(65536);
    for (auto _ : state) {
        std::size_t size = 0;
        const nib_status status = nib_decode(with_workspace ? workspace.data() : nullptr, stream.data(), stream.size(),
                                             out.data(), out.size(), &size, nullptr);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

void encode(benchmark::State& state, const bytes& data)
{
    bytes stream(nib_encode_bound(data.size()));
    std::size_t most = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        bench::restart_count();
        std::size_t size = 0;
        benchmark::DoNotOptimize(nib_encode(data.data(), data.size(), stream.data(), stream.size(), &size));
        most = std::max(most, bench::peak_bytes());
        count = bench::allocations();
    }
    state.counters["peak_bytes"] = static_cast<double>(most);
    state.counters["allocations"] = static_cast<double>(count);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

const bool registered = [] {
    for (const bench::corpus_entry& entry : bench::corpus) {
        bytes data = bench::corpus_file(entry.file_name);
        data.resize(std::min<std::size_t>(data.size(), 65536));
        const bytes head(data.begin(),
                         data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(data.size(), 4096)));
        const std::string name = entry.name;
        benchmark::RegisterBenchmark(("nib_decode/workspace/" + name).c_str(), decode, data, true);
        benchmark::RegisterBenchmark(("nib_decode/null/" + name).c_str(), decode, data, false);
        benchmark::RegisterBenchmark(("nib_decode/workspace/4KiB/" + name).c_str(), decode, head, true);
        benchmark::RegisterBenchmark(("nib_decode/null/4KiB/" + name).c_str(), decode, head, false);
        benchmark::RegisterBenchmark(("nib_encode/" + name).c_str(), encode, data)->Iterations(3);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
