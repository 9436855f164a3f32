// The files of bench/corpus/, which both benchmarks run on.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

// The bytes of the file at `path`; empty when it is missing.
inline std::vector<std::uint8_t> file_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The bytes of bench/corpus/<name>; empty when the file is missing.
inline std::vector<std::uint8_t> corpus_file(const std::string& name)
{
    return file_bytes(std::string(NIBDEC_CORPUS_DIR) + "/" + name);
}

}  // namespace bench
