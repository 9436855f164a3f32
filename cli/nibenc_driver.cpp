// nibenc IN OUT: compresses the file IN into the smallest stream that
// nibdec decodes back to it, and writes that stream to OUT.
//
// One run, in order: check the arguments; open IN; refuse an OUT that is IN
// itself; read all of IN; compress it in memory; only then create or empty
// OUT and write the stream in one block write; close IN, then OUT. A run
// that fails before the write leaves OUT as it was. Every message goes to
// standard output. The exit status is 0 for a written stream and 1 on
// every failure.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cli/exit_with.h"
#include "cli/output_file.h"
#include "cli/same_file.h"
#include "encoder/encoder.h"

namespace {

using cli::fail;

constexpr const char* usage_text =
    "Usage:\n"
    "  nibenc in out\n"
    "\n"
    "  in   the file to compress, at most 65536 bytes\n"
    "  out  the file to write the compressed stream to (created, or replaced)\n";

[[noreturn]] void print_usage()
{
    fail(usage_text);
}

std::FILE* open_input(const char* in_path, const char* out_path)
{
    std::FILE* in_file = std::fopen(in_path, "rb");
    if (in_file == nullptr) {
        cli::fail_with_usage("Can't open in\n\n", usage_text);
    }
    if (cli::is_same_file(in_file, out_path)) {
        cli::fail_with_usage("Can't compress a file onto itself: in and out are the same file\n\n", usage_text);
    }
    return in_file;
}

// All of IN, or a refusal: one byte past the limit is enough to tell.
std::vector<std::uint8_t> read_input(std::FILE* in_file)
{
    std::vector<std::uint8_t> input(encoder::ENCODE_LIMIT + 1);
    const std::size_t n = std::fread(input.data(), 1, input.size(), in_file);
    if (std::ferror(in_file) != 0) {
        fail("Can't read in\n");
    }
    if (n > encoder::ENCODE_LIMIT) {
        fail("Input too large: nibenc compresses at most 65536 bytes\n");
    }
    input.resize(n);
    return input;
}

void write_output(std::FILE* in_file, const char* out_path, const std::vector<std::uint8_t>& stream)
{
    std::FILE* out_file = std::fopen(out_path, "wb");
    if (out_file == nullptr) {
        cli::fail_with_usage("Can't create/open out\n\n", usage_text);
    }
    cli::write_and_close(in_file, out_file, stream.data(), stream.size());
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        print_usage();
    }
    std::FILE* in_file = open_input(argv[1], argv[2]);
    write_output(in_file, argv[2], encoder::encode(read_input(in_file)));
    return EXIT_SUCCESS;
}
