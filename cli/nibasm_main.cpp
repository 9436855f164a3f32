// nibasm IN OUT: reads the listing IN, in nibdump's format, and writes the
// stream it describes to OUT (docs/listing.md).
//
// One run, in order: check the arguments; open IN; refuse an OUT that is IN
// itself; read all of IN and assemble it in memory; only then open the
// way to OUT and write the stream in one block write; close IN, then OUT.
// A run that fails, before the write or in it, leaves OUT as it was (see
// cli/output_file.h). Messages go to standard output, or to standard error
// where standard output is IN or OUT (cli/messages.h). The exit status is
// 0 for a written stream, EXIT_REFUSED for a bad listing and EXIT_TROUBLE
// for every other failure (cli/fail.h).
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "cli/fail.h"
#include "cli/output_file.h"
#include "cli/program.h"
#include "cli/same_file.h"
#include "cli/standard_file.h"
#include "listing/listing_reader.h"

namespace {

constexpr cli::program nibasm{"nibasm",
                              " in out\n"
                              "\n"
                              "  in   the listing to assemble, in nibdump's format (- for standard input)\n"
                              "  out  the file to write the stream to, created or replaced (- for standard output)\n"};

const char* in_name;

std::FILE* open_input(const cli::file_arguments& args)
{
    in_name = cli::in_name(args.in_path);
    return cli::open_in_apart_from_out(args, "Can't assemble a file onto itself: in and out are the same file\n\n");
}

std::string read_listing(std::FILE* in_file)
{
    std::string text;
    char block[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, in_file)) > 0) {
        text.append(block, n);
    }
    if (std::ferror(in_file) != 0) {
        cli::fail("Can't read in\n", cli::system_cause(in_name));
    }
    return text;
}

std::vector<std::uint8_t> assemble(const std::string& text)
{
    listing::assembly result = listing::assemble(text);
    if (!result.ok()) {
        const std::string message =
            "Bad listing: line " + std::to_string(result.fault_line) + ": " + result.fault + "\n";
        const std::string reason = "line " + std::to_string(result.fault_line) + ": " + result.fault;
        cli::refuse(message.c_str(), {in_name, reason.c_str()});
    }
    return std::move(result.bytes);
}

}  // namespace

int main(int argc, char* argv[])
{
    const cli::file_arguments args = cli::start(nibasm, argc, argv);
    std::FILE* in_file = open_input(args);
    try {
        const std::vector<std::uint8_t> stream = assemble(read_listing(in_file));
        cli::write_to_new_output(in_file, args.out_path, stream.data(), stream.size());
    } catch (const std::bad_alloc&) {
        cli::fail("Out of memory\n", {in_name, "Cannot allocate memory"});
    }
    return EXIT_SUCCESS;
}
