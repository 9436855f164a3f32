// The files of bench/corpus/, which both benchmarks run on.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

// The bytes of bench/corpus/<name>; empty when the file is missing.
inline std::vector<std::uint8_t> corpus_file(const std::string& name)
{
    std::ifstream file(std::string(NIBDEC_CORPUS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace bench
