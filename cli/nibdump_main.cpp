// nibdump [--code] [--summary] [--offset N] IN: prints the listing of the
// stream in IN, a line for each token, with what nibdec would say about it
// (docs/listing.md). nibdump --check [--strict] [--offset N] IN...: judges
// each stream as nibdec would, with a line for each where there are several.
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
// The exit status is 0 for a listing printed and EXIT_TROUBLE on every
// failure (cli/fail.h); with --check it is the verdict: 0 for a stream that
// nibdec decodes without a warning, EXIT_REFUSED for one that it refuses
// (with --strict, one that it warns of too), EXIT_WARNED for one that it
// decodes with a warning, and EXIT_TROUBLE for an IN that cannot be read;
// over several, the worst of them.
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
#include "cli/standard_file.h"
#include "cli/stream_messages.h"
#include "codec/nibble_buffer.h"
#include "listing/listing_writer.h"
#include "listing/stream_walk.h"
#include "listing/verdict.h"

namespace {

constexpr cli::program nibdump{"nibdump",
                               " [--code] [--summary] [--offset N] in\n"
                               "       nibdump --check [--strict] [--offset N] in...\n"
                               "\n"
                               "  in          the compressed file to list, a line for each token (- for\n"
                               "              standard input)\n"
                               "  --code      show each token's code nibbles\n"
                               "  --summary   print only the findings and the summary\n"
                               "  --check     judge each stream as nibdec would, and print a line for each\n"
                               "              where there are several: exit 0 where nibdec decodes all\n"
                               "              without a warning, 2 where it warns, 1 where it refuses one,\n"
                               "              3 where a file cannot be read\n"
                               "  --strict    with --check, count a warning as a refusal\n"
                               "  --offset N  take the stream that starts at byte N of in\n"};

using cli::print_usage;

struct arguments {
    std::vector<const char*> in_paths;
    listing::listing_options options;
    bool check = false;
    bool strict = false;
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
        } else if (arg == "--strict") {
            args.strict = true;
        } else if (arg == "--offset" && i + 1 < argc) {
            args.options.offset = byte_count(argv[++i]);
        } else if (arg.starts_with("--offset=")) {
            args.options.offset = byte_count(arg.substr(9));
        } else if (!arg.starts_with("-") || arg == "-") {
            args.in_paths.push_back(argv[i]);
        } else {
            print_usage();
        }
    }
    const bool one_in = args.in_paths.size() == 1;
    if (args.in_paths.empty() || (!args.check && !one_in) || (args.check && args.options.summary_only) ||
        (args.strict && !args.check)) {
        print_usage();
    }
    return args;
}

// Bytes of IN read and let go at a time.
constexpr std::size_t BLOCK = std::size_t{1} << 16;

// Why IN could not be read, and how to say it: the message of a run over
// one IN, and the file and reason after it.
struct read_failure {
    const char* message;
    cli::cause why;
    bool with_usage;
};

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

// Reads IN into `in`: all of it for a listing, what nibdec reads for the
// summary and the verdict, with the bytes past it counted. False where it
// cannot, with why in `failure`.
bool read_input(const arguments& args, const char* path, input& in, read_failure& failure)
{
    const char* const name = cli::in_name(path);
    std::FILE* in_file = cli::open_in(path);
    if (in_file == nullptr) {
        failure = {"Can't open in\n\n", cli::system_cause(name), true};
        return false;
    }
    const bool skipped = pass_over(in_file, args.options.offset) == args.options.offset;
    const bool listing = !args.check && !args.options.summary_only;
    if (skipped && std::ferror(in_file) == 0) {
        read_on(in_file, in.held, listing ? in.held.max_size() : NIBDEC_READ);
        in.size = static_cast<std::int64_t>(in.held.size());
        // A terminal or a device may never end: what follows in it goes
        // uncounted.
        if (!listing && in.held.size() == NIBDEC_READ && !cli::may_never_end(in_file)) {
            in.size += pass_over(in_file, std::numeric_limits<std::int64_t>::max());
        }
    }
    const bool read = std::ferror(in_file) == 0;
    if (!read) {
        failure = {"Can't read in\n", cli::system_cause(name), false};
    } else if (!skipped) {
        failure = {"Offset past the end of in\n", {name, "the offset lies past its end"}, false};
    }
    if (in_file != stdin) {
        std::fclose(in_file);
    }
    return read && skipped;
}

// The listing goes out in one piece; a standard output that cannot take it
// all (a full disk) is said on standard error, as standard output is where
// the fault lies.
void print_listing(const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (!written || std::fflush(stdout) != 0) {
        const cli::cause why = cli::system_cause("stdout");
        std::fputs("Can't write the listing\n", stderr);
        cli::say_cause(why);
        std::exit(cli::EXIT_TROUBLE);
    }
}

// What nibdec makes of a stream: refused, decoded with a warning, or
// decoded, with its words ("" for the last).
struct judgement {
    int status;
    std::string words;
};

judgement judge(const arguments& args, const input& in)
{
    const listing::decoding d = listing::decode_as_nibdec(in.held);
    if (d.status != codec::decode_status::ok) {
        return {cli::EXIT_REFUSED, cli::refusal_message(d.status)};
    }
    const std::int64_t read = d.read.bytes + (d.read.goes_on ? 1 : 0);
    const std::string warning = cli::warning_message(d.read, d.stream_end, in.size - read);
    if (warning.empty()) {
        return {cli::EXIT_CLEAN, ""};
    }
    return {args.strict ? cli::EXIT_REFUSED : cli::EXIT_WARNED, warning};
}

// How bad a status is, for the worst of several: a file that could not
// be read, a refusal, a warning, none.
int badness(int status)
{
    switch (status) {
    case cli::EXIT_TROUBLE:
        return 3;
    case cli::EXIT_REFUSED:
        return 2;
    case cli::EXIT_WARNED:
        return 1;
    default:
        return 0;
    }
}

// The line of one IN among several: "FILE: ok", "FILE: warning: ...",
// "FILE: refused: ...", in the words of nibdec's message.
void print_check_line(const char* path, const judgement& j)
{
    std::string words = j.words;
    if (words.starts_with("Warning: ")) {
        words.erase(0, 9);
    }
    if (!words.empty() && words.back() == '\n') {
        words.pop_back();
    }
    const char* kind = j.status == cli::EXIT_CLEAN ? "ok" : j.status == cli::EXIT_WARNED ? "warning: " : "refused: ";
    std::printf("%s: %s%s\n", cli::in_name(path), kind, words.c_str());
}

// Judges each IN; returns the worst status. One IN alone prints nothing
// but for a file that cannot be read.
int check(const arguments& args)
{
    const bool lines = args.in_paths.size() > 1;
    int worst = cli::EXIT_CLEAN;
    for (const char* path : args.in_paths) {
        input in;
        read_failure failure{};
        int status = cli::EXIT_TROUBLE;
        if (!read_input(args, path, in, failure)) {
            if (!lines) {
                failure.with_usage ? cli::fail_with_usage(failure.message, failure.why)
                                   : cli::fail(failure.message, failure.why);
            }
            cli::say_cause(failure.why);
        } else {
            const judgement j = judge(args, in);
            status = j.status;
            if (lines) {
                print_check_line(path, j);
            }
        }
        if (badness(status) > badness(worst)) {
            worst = status;
        }
    }
    if (lines && std::fflush(stdout) != 0) {
        return cli::EXIT_TROUBLE;
    }
    return worst;
}

// Lists the stream; returns the exit status.
int list(const arguments& args)
{
    const char* const path = args.in_paths.front();
    input in;
    read_failure failure{};
    if (!read_input(args, path, in, failure)) {
        failure.with_usage ? cli::fail_with_usage(failure.message, failure.why) : cli::fail(failure.message, failure.why);
    }
    // The verdict is what nibdec's own decoder does with the stream.
    const listing::verdict v = listing::decode_as_nibdec(in.held).v;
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
    cli::keep_messages_out_of(args.in_paths.size() == 1 ? args.in_paths.front() : nullptr, nullptr);
    try {
        return args.check ? check(args) : list(args);
    } catch (const std::bad_alloc&) {
        cli::fail("Out of memory\n", {cli::in_name(args.in_paths.front()), "Cannot allocate memory"});
    }
}
