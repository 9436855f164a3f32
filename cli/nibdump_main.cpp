// nibdump [--code] [--summary | --check] [--offset N] IN: prints the
// listing of the stream in IN, a line for each token, with what nibdec
// would say about it (docs/listing.md).
//
// One run, in order: read the arguments; open IN and pass over its first N
// bytes; read what the run holds of the stream from there on, and with
// --summary count the bytes past it; walk the stream; print its listing,
// or with --check nothing. A listing holds all of IN from byte N on, as
// its data lines show every byte after the stream; --summary and --check
// hold only what nibdec looks at, READ_LIMIT bytes and the one after them,
// so that an IN of any size takes no more memory than a small one.
// Every message goes to standard output, but for a listing that cannot be
// written there, and where standard output is IN itself (cli/messages.h).
// The exit status is 0 for a listing printed, 1 on every failure; with
// --check it is the verdict: 0 for a stream that ends with an end marker
// within IN and that nibdec decodes, 1 for one that nibdec refuses, 2 for
// one that it decodes but that has no end marker or runs past the end of IN.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/fail.h"
#include "cli/file_extent.h"
#include "cli/messages.h"
#include "cli/program.h"
#include "codec/nibble_buffer.h"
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

// Bytes of IN read and let go at a time.
constexpr std::size_t BLOCK = std::size_t{1} << 16;

void fail_unless_read(std::FILE* in_file)
{
    if (std::ferror(in_file) != 0) {
        cli::fail("Can't read in\n");
    }
}

// Reads on from the position of IN to its end, or until `held` holds
// `most` bytes.
void read_on(std::FILE* in_file, std::vector<std::uint8_t>& held, std::size_t most)
{
    std::uint8_t block[BLOCK];
    while (held.size() < most) {
        const std::size_t wanted = std::min(sizeof block, most - held.size());
        const std::size_t n = std::fread(block, 1, wanted, in_file);
        held.insert(held.end(), block, block + n);
        if (n < wanted) {
            break;
        }
    }
    fail_unless_read(in_file);
}

// Passes over `most` bytes of IN from its position, or what there is where
// it ends before; returns how many that was. Those that the size of a
// regular file vouches for are passed over by a seek, and the rest read
// and let go: all of a pipe's, and those past the size a file says.
std::int64_t pass_over(std::FILE* in_file, std::int64_t most)
{
    std::int64_t passed = 0;
    const std::int64_t known = std::min(cli::bytes_past_position(in_file), most);
    if (known > 0 && cli::seek_forward(in_file, known)) {
        passed = known;
    }
    std::uint8_t block[BLOCK];
    while (passed < most) {
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(sizeof block, most - passed));
        const std::size_t n = std::fread(block, 1, wanted, in_file);
        passed += static_cast<std::int64_t>(n);
        if (n < wanted) {
            break;
        }
    }
    fail_unless_read(in_file);
    return passed;
}

// IN from byte N on: what the run holds of it, and how many bytes it has.
struct input {
    std::vector<std::uint8_t> held;
    std::int64_t size = 0;
};

// What nibdec reads: READ_LIMIT bytes, and one more to see whether IN goes
// on. The walk, its findings and the verdict look at no other byte.
constexpr std::size_t NIBDEC_READ = static_cast<std::size_t>(codec::READ_LIMIT) + 1;

input read_input(const arguments& args)
{
    std::FILE* in_file = std::fopen(args.in_path, "rb");
    if (in_file == nullptr) {
        cli::fail_with_usage("Can't open in\n\n");
    }
    if (pass_over(in_file, args.options.offset) < args.options.offset) {
        cli::fail("Offset past the end of in\n");
    }
    input in;
    const bool listing = !args.check && !args.options.summary_only;
    read_on(in_file, in.held, listing ? in.held.max_size() : NIBDEC_READ);
    in.size = static_cast<std::int64_t>(in.held.size());
    // The summary counts the trailing bytes; --check's verdict needs none
    // of them.
    if (!listing && !args.check && in.held.size() == NIBDEC_READ) {
        in.size += pass_over(in_file, std::numeric_limits<std::int64_t>::max());
    }
    std::fclose(in_file);
    return in;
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
    const input in = read_input(args);
    // The verdict is what nibdec's own decoder does with the stream.
    const listing::verdict v = listing::decode_as_nibdec(in.held).v;
    if (args.check) {
        return exit_status(v);
    }
    const listing::stream_walk walk = listing::walk_stream(in.held, in.size);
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
