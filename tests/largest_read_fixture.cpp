// Writes the largest reads of tests/largest_read.h to files, so that the
// tests that run the programs and the fuzz seeds take the very streams the
// unit tests decode:
//
//   largest_read_fixture SHAPE FROM_END OUT         the stream of READ_LIMIT
//       bytes whose last FROM_END nibbles hold the shape SHAPE (tail_at)
//   largest_read_fixture --tail SHAPE FROM_END OUT  only its bytes after the
//       low-yield tokens: the largest_read fuzz target's input
//   largest_read_fixture --shapes                   the shapes' names, one a line
#include <charconv>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/largest_read.h"

namespace {

using testing_support::bytes;

int usage()
{
    std::cerr << "usage: largest_read_fixture [--tail] SHAPE FROM_END OUT | --shapes\n";
    return 2;
}

const testing_support::token_shape* shape_named(std::string_view name)
{
    for (const auto& shape : testing_support::largest_read_shapes()) {
        if (name == shape.name) {
            return &shape;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--shapes") {
        for (const auto& shape : testing_support::largest_read_shapes()) {
            std::cout << shape.name << '\n';
        }
        return 0;
    }
    const bool tail_only = argc > 1 && std::string_view(argv[1]) == "--tail";
    const int arg = tail_only ? 2 : 1;
    if (argc != arg + 3) {
        return usage();
    }
    const testing_support::token_shape* shape = shape_named(argv[arg]);
    const std::string_view from_end_text = argv[arg + 1];
    std::size_t from_end = 0;
    const auto [end, error] =
        std::from_chars(from_end_text.data(), from_end_text.data() + from_end_text.size(), from_end);
    if (shape == nullptr || error != std::errc() || end != from_end_text.data() + from_end_text.size()) {
        return usage();
    }
    const bytes tail = testing_support::tail_bytes(testing_support::tail_at(shape->nibbles, from_end));
    const bytes data = tail_only ? tail : testing_support::largest_read_ending_in(tail);
    std::ofstream out(argv[arg + 2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        std::cerr << "largest_read_fixture: can't write " << argv[arg + 2] << '\n';
        return 1;
    }
    return 0;
}
