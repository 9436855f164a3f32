// nibdec IN OUT: decodes the compressed file IN and writes the decoded
// bytes to OUT.
//
// One run, in order: check the arguments; open IN; refuse an OUT that is IN
// itself; open the way to OUT (the new file that will replace it, or OUT
// itself); map in the pages the run will write; read at most READ_LIMIT
// bytes of IN, and one more, in one block read; split them into nibbles,
// decode, pack; write the result in one block write; close IN, then OUT,
// and put the new file in OUT's place. A run that fails leaves OUT as it
// found it (see cli/output_file.h). Messages go to standard output, or to
// standard error where standard output is IN or OUT (cli/messages.h). The
// exit status is 0 for a decoded file (warnings or not), EXIT_REFUSED for a
// refused stream (with --strict, one that has a warning), and
// EXIT_TROUBLE for a usage error or a file that could not be opened, read
// or written (cli/fail.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/fail.h"
#include "cli/file_extent.h"
#include "cli/output_file.h"
#include "cli/prefault.h"
#include "cli/program.h"
#include "cli/same_file.h"
#include "cli/standard_file.h"
#include "cli/stream_messages.h"
#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "codec/read_limit.h"

namespace {

std::FILE* in_file;
cli::output_file out_file;
const char* in_name;
bool strict;
// The run's data: one instance for the process, as big as the largest run.
codec::nibble_buffers buffers;

constexpr cli::program nibdec{"nibdec",
                              " [--strict] in out\n"
                              "\n"
                              "  in        the compressed file to decode (- for standard input)\n"
                              "  out       the file to write the decoded bytes to, created or replaced\n"
                              "            (- for standard output)\n"
                              "  --strict  refuse a stream that decodes with a warning: cut short, without\n"
                              "            an end marker, or with data after it\n"};

// Every failure after OUT is opened: OUT is left as it was found.
[[noreturn]] void fail_leaving_out(const char* message, cli::cause why, int status = cli::EXIT_TROUBLE)
{
    cli::abandon_output(out_file);
    cli::fail(message, why, status);
}

[[noreturn]] void refuse(const char* message, const char* reason)
{
    fail_leaving_out(message, {in_name, reason}, cli::EXIT_REFUSED);
}

// A stream that decodes, but that a user should hear of: said as a
// warning, or with --strict refused with the same words.
void warn_or_refuse(const char* message)
{
    if (strict) {
        refuse(message, "refused by --strict");
    }
    cli::warn(message);
}

void open_files(const cli::file_arguments& args)
{
    in_name = cli::in_name(args.in_path);
    strict = args.strict;
    in_file = cli::open_in_apart_from_out(args, "Can't decode a file onto itself: in and out are the same file\n\n");
    if (!cli::open_output(args.out_path, out_file)) {
        cli::fail_with_usage("Can't create/open out\n\n", cli::system_cause(cli::out_name(args.out_path)));
    }
    // One block read needs no stdio buffer, which would cost an allocation
    // and a fresh page.
    std::setvbuf(in_file, nullptr, _IONBF, 0);
}

// The first READ_LIMIT bytes of IN at most, and one more to see whether
// IN goes on past them, into in_buf; returns how many came.
std::size_t read_input()
{
    const std::size_t n = std::fread(buffers.in_buf, 1, codec::READ_LIMIT + 1, in_file);
    if (std::ferror(in_file) != 0) {
        fail_leaving_out("Can't read in\n", cli::system_cause(in_name));
    }
    return n;
}

// Fresh pages cost a fault each on their first write, as much as the
// decoding of many tokens: the pages that the read, the split and the
// decoding will write are asked for in two requests instead, before the
// read. For an input of n bytes the read and the split write in_buf up to
// 2n. The decoded size is not known before decoding: a stream seldom
// decodes to more than OUTPUT_GUESS times its nibbles, and a wrong guess
// costs only the faults, or the unused pages, of the difference. Where the
// size of IN is not known beforehand, the pages fault in as they are written.
constexpr std::size_t OUTPUT_GUESS = 4;

void prefault_buffers()
{
    const auto nibbles = 2 * std::min(cli::known_size(in_file), static_cast<std::size_t>(codec::READ_LIMIT));
    cli::prefault(buffers.in_buf, nibbles);
    cli::prefault(buffers.out_buf, std::min(OUTPUT_GUESS * nibbles, sizeof buffers.out_buf));
}

// What the decoded stream's end says of IN: a token cut off by its end, no
// end marker, or bytes after the stream, as many as there are, counted
// without holding them where the read did not reach the end.
void judge_the_end(const codec::run& run)
{
    const std::int64_t rest = run.read.goes_on ? cli::count_rest(in_file) : 0;
    const std::string warning = cli::warning_message(run.read, run.stream_end, rest);
    if (!warning.empty()) {
        warn_or_refuse(warning.c_str());
    }
}

std::int32_t decode_input(std::size_t bytes_read)
{
    const codec::run run = codec::decode_in_buf(buffers, bytes_read);
    if (run.status != codec::decode_status::ok) {
        refuse(cli::refusal_message(run.status).c_str(), run.status == codec::decode_status::no_end_marker
                                                             ? "no end marker within the read"
                                                             : "corrupt stream");
    }
    judge_the_end(run);
    return codec::pack_nibbles(buffers);
}

void write_output(std::int32_t m)
{
    cli::write_and_close(in_file, out_file, buffers.out_buf, static_cast<std::size_t>(m));
}

}  // namespace

int main(int argc, char* argv[])
{
    open_files(cli::start(nibdec, argc, argv, true));
    prefault_buffers();
    write_output(decode_input(read_input()));
    return EXIT_SUCCESS;
}
