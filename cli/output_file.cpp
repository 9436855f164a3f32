#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "cli/fail.h"
#include "cli/same_file.h"

namespace cli {
namespace {

#if defined(O_BINARY)
constexpr int binary = O_BINARY;
#else
constexpr int binary = 0;
#endif

// Creates the file if it is missing, and otherwise opens the one there,
// without emptying it: which of the two happened is what a failed run
// needs to know.
int open_or_create(const char* path, bool& created)
{
    const int new_file = open(path, O_WRONLY | O_CREAT | O_EXCL | binary, 0666);
    created = new_file >= 0;
    if (created || errno != EEXIST) {
        return new_file;
    }
    const int existing = open(path, O_WRONLY | binary);
    if (existing >= 0 || errno != ENOENT) {
        return existing;
    }
    // A symbolic link to a missing file: the file it names is created, as
    // opening for writing always did. The path names the link, so the file
    // is not removable by it.
    created = true;
    return open(path, O_WRONLY | O_CREAT | binary, 0666);
}

bool is_regular(int descriptor)
{
    struct stat file_stat {};
    return fstat(descriptor, &file_stat) == 0 && S_ISREG(file_stat.st_mode);
}

bool write_all(int descriptor, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const auto written = write(descriptor, data, static_cast<unsigned>(size));
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool open_output(const char* path, output_file& out)
{
#if defined(SIGXFSZ)
    // A write past the file size limit then fails as a full disk does,
    // instead of ending the process before it can remove what it wrote.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    out.path = path;
    out.descriptor = open_or_create(path, out.created);
    if (out.descriptor < 0) {
        return false;
    }
    out.regular = is_regular(out.descriptor);
    out.removable = out.regular && names_open_file_itself(path, out.descriptor);
    return true;
}

void abandon_output(output_file& out)
{
    close(out.descriptor);
    if (out.created && out.removable) {
        unlink(out.path);
    }
}

void write_and_close(std::FILE* in_file, output_file& out, const std::uint8_t* data, std::size_t size)
{
    const bool written = (!out.regular || ftruncate(out.descriptor, 0) == 0) && write_all(out.descriptor, data, size);
    std::fclose(in_file);
    const bool closed = close(out.descriptor) == 0;
    if (!written || !closed) {
        if (out.removable) {
            unlink(out.path);
        }
        fail("Can't write out\n");
    }
}

}  // namespace cli
