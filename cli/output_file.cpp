#include "cli/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "cli/fail.h"
#include "cli/output_file_platform.h"
#include "cli/standard_file.h"

namespace cli {
namespace {

enum class in_place_result : std::uint8_t {
    written,        // OUT holds the new bytes, and only them
    left,           // OUT is as it was
    room_unknown,   // OUT is as it was: nothing was written, as the room could not be made sure of
    damaged,        // a step failed after the first byte, and so did putting the old bytes back
};

// Writes over OUT in place so that every failure seen leaves it as it
// was: the old bytes that the new ones cover are read first, and put back
// should the write, the cut to the new size or the flush fail. A process
// killed half way (SIGKILL, a power loss) can still leave the new bytes
// followed by the old.
in_place_result write_in_place(int descriptor, const std::uint8_t* data, std::size_t size)
{
    // A run that waits for another's lock may still be ended: OUT has not
    // changed yet.
    if (!lock_for_writing(descriptor)) {
        return in_place_result::left;
    }
    const signals_held held;
    std::int64_t old_size = 0;
    if (!size_of(descriptor, old_size)) {
        return in_place_result::left;
    }
    const auto kept = static_cast<std::size_t>(std::min(static_cast<std::int64_t>(size), old_size));
    const std::unique_ptr<std::uint8_t[]> old(new (std::nothrow) std::uint8_t[kept]);
    if (old == nullptr || !read_at(descriptor, 0, old.get(), kept)) {
        return in_place_result::left;
    }
    switch (reserve_room(descriptor, size, old_size)) {
    case room::reserved:
        break;
    case room::none:
        return in_place_result::left;
    case room::unknown:
        return in_place_result::room_unknown;
    }
    const auto new_size = static_cast<std::int64_t>(size);
    if (write_at(descriptor, 0, data, size) && set_size(descriptor, new_size) && flush_to_disk(descriptor)) {
        return in_place_result::written;
    }
    // The reason of the failure, not of the steps that put OUT back.
    const int failure = errno;
    const bool put_back =
        write_at(descriptor, 0, old.get(), kept) && set_size(descriptor, old_size) && flush_to_disk(descriptor);
    errno = failure;
    return put_back ? in_place_result::left : in_place_result::damaged;
}

}  // namespace

bool names_a_file(const char* path)
{
    return path[0] != '\0';
}

void abandon_output(output_file& out)
{
    close_output(out.descriptor);
    if (out.kind == output_kind::replaced) {
        finish_new_file(false);
    }
}

void write_and_close(std::FILE* in_file, output_file& out, const std::uint8_t* data, std::size_t size)
{
    const char* const name = out_name(out.path);
    if (out.kind == output_kind::in_place) {
        const in_place_result result = write_in_place(out.descriptor, data, size);
        const cause why = system_cause(name);
        std::fclose(in_file);
        // Flushed to the disk, the new bytes are in OUT whatever the
        // closing says; it only lets go of the lock.
        close_output(out.descriptor);
        switch (result) {
        case in_place_result::written:
            return;
        case in_place_result::left:
            fail("Can't write out\n", why);
        case in_place_result::room_unknown:
            fail("Can't write out in place: the room for it can be neither reserved nor checked\n",
                 {name, "its file system reserves no room, nor tells how much is free"});
        case in_place_result::damaged:
            fail("Can't write out, nor put back what it held: out is damaged\n", why);
        }
    }
    bool done = write_all(out.descriptor, data, size);
    cause why = system_cause(name);
    std::fclose(in_file);
    if (!close_output(out.descriptor) && done) {
        why = system_cause(name);
        done = false;
    }
    if (out.kind == output_kind::replaced) {
        const bool replaced = finish_new_file(done);
        if (done && !replaced) {
            why = system_cause(name);
        }
        done = replaced;
    }
    if (!done) {
        fail("Can't write out\n", why);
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
        fail_with_usage("Can't create/open out\n\n", system_cause(out_name(path)));
    }
    write_and_close(in_file, out, data, size);
}

}  // namespace cli
