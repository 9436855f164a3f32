/*
 * Takes an output from open to close: the kind that open_output sets decides how the bytes are
 * written and whether finish_new_file must then rename or remove a new file.
 */
#include "cli/output_file.h"

#include <cstring>

#include "cli/fail.h"
#include "cli/output_file_platform.h"

namespace cli {

void abandon_output(output_file& out)
{
    close_output(out.descriptor);
    if (out.kind == output_kind::replaced) {
        finish_new_file(false);
    }
}

void write_and_close(std::FILE* in_file, output_file& out, const std::uint8_t* data, std::size_t size)
{
    bool done =
        out.kind == output_kind::in_place ? write_in_place(out, data, size) : write_all(out.descriptor, data, size);
    std::fclose(in_file);
    // The close comes first in the expression, so that it runs even after a failed write.
    done = close_output(out.descriptor) && done;
    if (out.kind == output_kind::replaced) {
        done = finish_new_file(done);
    }
    if (!done) {
        fail("Can't write out\n");
    }
}

bool name_beside(const char* target, std::size_t directory, std::uint32_t seed, char* path, std::size_t room)
{
    char name[] = ".nibdec-00000000.tmp";
    for (int i = 0; i < 8; ++i) {
        // Lowest four bits first: seed 0x1234abcd gives "dcba4321".
        name[8 + i] = "0123456789abcdef"[(seed >> (4 * i)) & 15];
    }
    // The size of `name` counts its final NUL, 21 bytes in all, so a path that just fits is still
    // terminated.
    if (directory + sizeof name > room) {
        return false;
    }
    std::memcpy(path, target, directory);
    std::memcpy(path + directory, name, sizeof name);
    return true;
}

void write_to_new_output(std::FILE* in_file, const char* path, const std::uint8_t* data, std::size_t size)
{
    output_file out{};
    if (!open_output(path, out)) {
        fail_with_usage("Can't create/open out\n\n");
    }
    write_and_close(in_file, out, data, size);
}

}  // namespace cli
