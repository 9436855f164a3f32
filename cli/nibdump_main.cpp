// nibdump [--code] [--summary | --check] [--offset N] IN: prints the
// listing of the stream in IN, a line for each token, with what nibdec
// would say about it (docs/listing.md).
//
// One run, in order: read the arguments; open IN and read all of it; walk
// the stream from byte N on; print its listing, or with --check nothing.
// Every message goes to standard output, but for a listing that cannot be
// written there, and where standard output is IN itself (cli/messages.h).
// The exit status is 0 for a listing printed, 1 on every failure; with
// --check it is the verdict: 0 for a stream that ends with an end marker
// within IN and that nibdec decodes, 1 for one that nibdec refuses, 2 for
// one that it decodes but that has no end marker or runs past the end of IN.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/fail.h"
#include "cli/messages.h"
#include "cli/program.h"
#include "listing/listing_writer.h"
#include "listing/stream_walk.h"
#include "listing/verdict.h"

namespace {

constexpr cli::program nibdump{"nibdump",
                               " [--code] [--summary | --check] [--offset N] in\n"
                               "\n"
                               "  in          the compressed file to list, a line for each token\n"
                               "  --code      show each token's code nibbles\n"
                               "  --summary   print only the findings and the summary\n"
                               "  --check     print nothing; exit 0 for a whole stream that nibdec decodes,\n"
                               "              1 for one it refuses, 2 for one cut short or without an end marker\n"
                               "  --offset N  list the stream that starts at byte N of in\n"};

using cli::print_usage;

struct arguments {
    const char* in_path = nullptr;
    listing::listing_options options;
    bool check = false;
};

std::int64_t byte_count(std::string_view text)
{
    std::int64_t n = -1;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size() || n < 0) {
        print_usage();
    }
    return n;
}

arguments read_arguments(int argc, char* argv[])
{
    arguments args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--code") {
            args.options.codes = true;
        } else if (arg == "--summary") {
            args.options.summary_only = true;
        } else if (arg == "--check") {
            args.check = true;
        } else if (arg == "--offset" && i + 1 < argc) {
            args.options.offset = byte_count(argv[++i]);
        } else if (arg.starts_with("--offset=")) {
            args.options.offset = byte_count(arg.substr(9));
        } else if (args.in_path == nullptr && (!arg.starts_with("-") || arg == "-")) {
            args.in_path = argv[i];
        } else {
            print_usage();
        }
    }
    if (args.in_path == nullptr || (args.check && args.options.summary_only)) {
        print_usage();
    }
    return args;
}

std::vector<std::uint8_t> read_input(const char* in_path)
{
    std::FILE* in_file = std::fopen(in_path, "rb");
    if (in_file == nullptr) {
        cli::fail_with_usage("Can't open in\n\n");
    }
    std::vector<std::uint8_t> input;
    std::uint8_t block[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, in_file)) > 0) {
        input.insert(input.end(), block, block + n);
    }
    if (std::ferror(in_file) != 0) {
        cli::fail("Can't read in\n");
    }
    std::fclose(in_file);
    return input;
}

// The listing goes out in one piece; a standard output that cannot take it
// all (a full disk) is said on standard error, as standard output is where
// the fault lies.
void print_listing(const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (!written || std::fflush(stdout) != 0) {
        std::fputs("Can't write the listing\n", stderr);
        std::exit(EXIT_FAILURE);
    }
}

int exit_status(listing::verdict v)
{
    switch (v) {
    case listing::verdict::decodes:
        return 0;
    case listing::verdict::refused:
        return 1;
    case listing::verdict::incomplete:
        break;
    }
    return 2;
}

// Lists the stream, or with --check only judges it; returns the exit status.
int list(const arguments& args)
{
    const std::vector<std::uint8_t> input = read_input(args.in_path);
    if (static_cast<std::uint64_t>(args.options.offset) > input.size()) {
        cli::fail("Offset past the end of in\n");
    }
    const std::span<const std::uint8_t> stream =
        std::span(input).subspan(static_cast<std::size_t>(args.options.offset));
    // The verdict is what nibdec's own decoder does with the stream.
    const listing::verdict v = listing::decode_as_nibdec(stream).v;
    if (args.check) {
        return exit_status(v);
    }
    const listing::stream_walk walk = listing::walk_stream(stream);
    std::string text;
    listing::write_listing(walk, v, args.options, text);
    print_listing(text);
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char* argv[])
{
    cli::answer_help_and_version(nibdump, argc, argv);
    const arguments args = read_arguments(argc, argv);
    cli::keep_messages_out_of(args.in_path, nullptr);
    try {
        return list(args);
    } catch (const std::bad_alloc&) {
        cli::fail("Out of memory\n");
    }
}
