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
// exit status is 0 for a decoded file and 1 on every failure.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "cli/fail.h"
#include "cli/output_file.h"
#include "cli/prefault.h"
#include "cli/program.h"
#include "cli/same_file.h"
#include "codec/decoder.h"
#include "codec/nibble_buffer.h"
#include "codec/read_limit.h"

namespace {

std::FILE* in_file;
cli::output_file out_file;
// The run's data: one instance for the process, as big as the largest run.
codec::nibble_buffers buffers;

constexpr cli::program nibdec{"nibdec",
                              " in out\n"
                              "\n"
                              "  in   the compressed file to decode\n"
                              "  out  the file to write the decoded bytes to (created, or replaced)\n"};

// The limits that the messages below name.
static_assert(codec::NIBBLE_CAPACITY / 2 == 65536, "\"decoded data exceeds 65536 bytes\"");
static_assert(codec::READ_LIMIT == 131069, "\"no end marker in the first 131069 bytes\"");

// Every failure after OUT is opened: OUT is left as it was found.
[[noreturn]] void fail(const char* message)
{
    cli::abandon_output(out_file);
    cli::fail(message);
}

// Ends the run on a refused stream, with the fault named, and returns for a
// stream that decoded. Every status has its case, so a new one cannot go
// without its message (-Wswitch).
void refuse_unless_decoded(codec::decode_status status)
{
    switch (status) {
    case codec::decode_status::ok:
        return;
    case codec::decode_status::distance_out_of_range:
        fail("Corrupt stream: back-reference reaches before the start of the output\n");
    case codec::decode_status::output_overflow:
        fail("Corrupt stream: decoded data exceeds 65536 bytes\n");
    case codec::decode_status::no_end_marker:
        fail("Stream too long: no end marker in the first 131069 bytes\n");
    }
}

void open_files(const char* in_path, const char* out_path)
{
    in_file = std::fopen(in_path, "rb");
    if (in_file == nullptr) {
        cli::fail_with_usage("Can't open in\n\n");
    }
    // Writing OUT replaces its contents, so an OUT that is IN would lose
    // the input.
    if (cli::is_same_file(in_file, out_path)) {
        cli::fail_with_usage("Can't decode a file onto itself: in and out are the same file\n\n");
    }
    if (!cli::open_output(out_path, out_file)) {
        cli::fail_with_usage("Can't create/open out\n\n");
    }
    // One block read needs no stdio buffer, which would cost an allocation
    // and a fresh page.
    std::setvbuf(in_file, nullptr, _IONBF, 0);
}

// The first READ_LIMIT bytes of IN at most, and one more to see whether
// IN goes on past them.
codec::input_read read_input()
{
    const std::size_t n = std::fread(buffers.in_buf, 1, codec::READ_LIMIT + 1, in_file);
    if (std::ferror(in_file) != 0) {
        fail("Can't read in\n");
    }
    return codec::read_in_buf(buffers, n);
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

std::int32_t decode_input(const codec::input_read& read)
{
    refuse_unless_decoded(codec::decode_read(buffers, read));
    // The nibbles that the input lacked were decoded as 0, as the format
    // has it; a stream meant to end so is rare, a file cut short is not.
    if (buffers.stream_end > buffers.in_len) {
        cli::warn("Warning: in ends inside a token; its missing nibbles were decoded as 0 (is the file cut short?)\n");
    }
    return codec::pack_nibbles(buffers);
}

void write_output(std::int32_t m)
{
    cli::write_and_close(in_file, out_file, buffers.out_buf, static_cast<std::size_t>(m));
}

}  // namespace

int main(int argc, char* argv[])
{
#if defined(SIGXFSZ)
    // A write past the file size limit then fails, as on a full disk, and
    // is reported, instead of ending the process half way.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    cli::remove_new_output_on_signals();
    cli::take_arguments(nibdec, argc, argv);
    open_files(argv[1], argv[2]);
    prefault_buffers();
    write_output(decode_input(read_input()));
    return EXIT_SUCCESS;
}
