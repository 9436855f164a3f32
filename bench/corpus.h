// The files of bench/corpus/, which both benchmarks run on.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

struct corpus_entry {
    const char* name;       // what the benchmarks call it
    const char* file_name;  // in bench/corpus/
};

// Every file of the corpus.
inline constexpr corpus_entry corpus[] = {
    {"text", "text.txt"}, {"code", "code.bin"},       {"random", "random.bin"},
    {"runs", "runs.bin"}, {"matches", "matches.bin"}, {"image", "image.ppm"},
};

// The bytes of the file at `path`; empty when it is missing.
inline std::vector<std::uint8_t> file_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The bytes of bench/corpus/<file_name>; empty when the file is missing.
inline std::vector<std::uint8_t> corpus_file(const std::string& file_name)
{
    return file_bytes(std::string(NIBDEC_CORPUS_DIR) + "/" + file_name);
}

}  // namespace bench
