// nibenc [--margin] IN OUT: compresses the file IN into the smallest
// stream that nibdec decodes back to it, and writes that stream to OUT;
// with --margin, then prints the stream's margin for decoding in place
// (codec/in_place.h).
//
// One run, in order: check the arguments; open IN; refuse an OUT that is IN
// itself; read all of IN; ready the heap for the encoder's memory
// (cli/heap_reserve.h); compress IN in memory; decode the stream as
// nibdec does and compare it with IN; only then open the way to OUT and
// write the stream in one block write; close IN, then OUT. A run that
// fails, before the write or in it, leaves OUT as it was (see
// cli/output_file.h). Messages go to
// standard output, or to standard error where standard output is IN or
// OUT (cli/messages.h). The exit status is 0 for a written stream,
// EXIT_REFUSED for an IN too large, and EXIT_TROUBLE for every other
// failure (cli/fail.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "cli/fail.h"
#include "cli/messages.h"
#include "cli/file_extent.h"
#include "cli/heap_reserve.h"
#include "cli/output_file.h"
#include "cli/program.h"
#include "cli/round_trip.h"
#include "cli/same_file.h"
#include "cli/standard_file.h"
#include "codec/in_place.h"
#include "encoder/encoder.h"

namespace {

using cli::fail;

const char* in_name;

constexpr cli::program nibenc{"nibenc",
                              " [--margin] in out\n"
                              "\n"
                              "  in        the file to compress, at most 65536 bytes (- for standard input)\n"
                              "  out       the file to write the compressed stream to, created or replaced\n"
                              "            (- for standard output)\n"
                              "  --margin  then print the stream's margin for decoding in place\n"};

// --margin, taken before IN and OUT: its own argument, out of the list
// that take_arguments reads.
bool take_margin_option(int& argc, char* argv[])
{
    if (argc < 2 || std::strcmp(argv[1], "--margin") != 0) {
        return false;
    }
    for (int i = 1; i < argc; ++i) {
        argv[i] = argv[i + 1];
    }
    --argc;
    return true;
}

// The margin of the portable decoder's in-place layout: the bytes past the
// decoded size that a buffer holding the stream at its end needs.
void print_margin(const std::vector<std::uint8_t>& stream)
{
    const codec::in_place_margin found = codec::margin_of(stream.data(), stream.size());
    std::fprintf(cli::message_stream(), "margin %zu\n", found.margin);
}

// The limit that the usage text and a message name.
static_assert(encoder::ENCODE_LIMIT == 65536, "\"at most 65536 bytes\"");

std::FILE* open_input(const cli::file_arguments& args)
{
    in_name = cli::in_name(args.in_path);
    return cli::open_in_apart_from_out(args, "Can't compress a file onto itself: in and out are the same file\n\n");
}

// All of IN, or a refusal: one byte past the limit is enough to tell, and
// the size of what is refused is counted without holding it.
std::vector<std::uint8_t> read_input(std::FILE* in_file)
{
    std::vector<std::uint8_t> input(encoder::ENCODE_LIMIT + 1);
    const std::size_t n = std::fread(input.data(), 1, input.size(), in_file);
    if (std::ferror(in_file) != 0) {
        fail("Can't read in\n", cli::system_cause(in_name));
    }
    if (n > encoder::ENCODE_LIMIT) {
        char reason[96];
        if (cli::may_never_end(in_file)) {
            std::snprintf(reason, sizeof reason, "more than %zu bytes, the most nibenc compresses",
                          encoder::ENCODE_LIMIT);
        } else {
            const long long size = static_cast<long long>(n) + cli::count_rest(in_file);
            std::snprintf(reason, sizeof reason, "%lld bytes, more than the %zu that nibenc compresses", size,
                          encoder::ENCODE_LIMIT);
        }
        cli::refuse("Input too large: nibenc compresses at most 65536 bytes\n", {in_name, reason});
    }
    input.resize(n);
    return input;
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& input)
{
    std::vector<std::uint8_t> stream = encoder::encode(input);
    // A stream that does not decode back is a fault of the encoder's.
    if (!cli::decodes_back_to(stream, input)) {
        fail("Internal error: the stream does not decode back to the input\n", {in_name, "internal error"});
    }
    return stream;
}

}  // namespace

int main(int argc, char* argv[])
{
    const bool margin = take_margin_option(argc, argv);
    const cli::file_arguments args = cli::start(nibenc, argc, argv);
    std::FILE* in_file = open_input(args);
    try {
        const std::vector<std::uint8_t> input = read_input(in_file);
        cli::reserve_heap(encoder::encode_memory_bound(input.size()));
        const std::vector<std::uint8_t> stream = compress(input);
        cli::write_to_new_output(in_file, args.out_path, stream.data(), stream.size());
        if (margin) {
            print_margin(stream);
        }
    } catch (const std::bad_alloc&) {
        fail("Out of memory\n", {in_name, "Cannot allocate memory"});
    }
    return EXIT_SUCCESS;
}
