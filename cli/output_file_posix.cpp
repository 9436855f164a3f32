#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "cli/output_file.h"
#include "cli/output_file_platform.h"

namespace cli {
namespace {

// The longest path the system takes (Linux's PATH_MAX): a longer one names
// no file, so these buffers hold any path that can.
constexpr std::size_t PATH_ROOM = 4096;
// The most symbolic links followed from OUT to its file, as the system's
// own limit for a path (ELOOP).
constexpr int MOST_LINKS = 40;

char target_path[PATH_ROOM];
char new_path[PATH_ROOM];
// Set while the new file exists under new_path, for the signal handler.
volatile std::sig_atomic_t new_file_exists = 0;

constexpr int removal_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The signals that remove the new file are held back while it is
// created, so that a file made is always a file known.
class signals_held {
public:
    signals_held()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : removal_signals) {
            sigaddset(&held, signal);
        }
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;
    ~signals_held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_{};
};

extern "C" void remove_new_file_and_end(int signal)
{
    if (new_file_exists != 0) {
        unlink(new_path);
    }
    // Ends the process as the signal would have, with its status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The length of the directory part of `path`, its final '/' included: 0
// for a path in the current directory.
std::size_t directory_length(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

// Follows the symbolic links from `path` to the file they lead to, into
// target_path, which then names a file that is no link, or none at all (a
// link to a missing file). False for a path too long or links that go on
// too long. `followed` tells whether `path` was a link.
bool follow_links(const char* path, bool& followed)
{
    const std::size_t length = std::strlen(path);
    if (length >= PATH_ROOM) {
        return false;
    }
    std::memcpy(target_path, path, length + 1);
    followed = false;
    for (int links = 0; links < MOST_LINKS; ++links) {
        char link[PATH_ROOM];
        const ssize_t link_length = readlink(target_path, link, sizeof link);
        if (link_length < 0) {
            return true;  // not a link: the file itself, or nothing yet
        }
        // A relative link is read from the directory that holds it.
        const std::size_t kept = link[0] == '/' ? 0 : directory_length(target_path);
        const auto added = static_cast<std::size_t>(link_length);
        if (kept + added >= PATH_ROOM) {
            return false;
        }
        std::memcpy(target_path + kept, link, added);
        target_path[kept + added] = '\0';
        followed = true;
    }
    return false;
}

// A name for the new file in the target's directory, hidden, that no
// other run is likely to take: the process and the clock decide it, and
// creating it exclusively makes sure.
bool name_new_file(unsigned attempt)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto mixed = static_cast<std::uint32_t>(getpid()) * 2654435761U ^ static_cast<std::uint32_t>(now.tv_nsec) ^
                       (attempt * 40503U);
    return name_beside(target_path, directory_length(target_path), mixed, new_path, PATH_ROOM);
}

// Creates the new file beside the target. `replaced` is the target's
// status where it exists: the new file takes its owner and permission
// bits, and where the owner cannot be kept, no new file is made.
bool create_new_file(output_file& out, const struct stat* replaced)
{
    const signals_held held;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        if (!name_new_file(attempt)) {
            return false;
        }
        const int descriptor = open(new_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        new_file_exists = 1;
        // fchown first: it clears the set-user-ID and set-group-ID bits.
        if (replaced != nullptr && (fchown(descriptor, replaced->st_uid, replaced->st_gid) != 0 ||
                                    fchmod(descriptor, replaced->st_mode & 07777) != 0)) {
            close(descriptor);
            unlink(new_path);
            new_file_exists = 0;
            return false;
        }
        out.descriptor = descriptor;
        out.kind = output_kind::replaced;
        return true;
    }
    return false;
}

// Asks the file system for the blocks of [0, size) of the file: 0, or
// the error. Linux's own call, because glibc's posix_fallocate, where the
// file system has no such request, writes a byte into each block instead,
// which needs a file open for reading too.
int allocate(int descriptor, std::size_t size)
{
#if defined(__linux__)
    return fallocate(descriptor, 0, 0, static_cast<off_t>(size)) == 0 ? 0 : errno;
#else
    return posix_fallocate(descriptor, 0, static_cast<off_t>(size));
#endif
}

// Makes sure that the target can take `size` bytes before a byte of it
// changes: the reservation fails for a full disk, or for a size past the
// process's file size limit. Where the file system cannot reserve, the
// write goes ahead unreserved, as any write does there. A failed
// reservation may have grown the file: it is cut back to its old size.
bool reserve(const output_file& out, std::size_t size)
{
    if (size == 0) {
        return true;
    }
    const int error = allocate(out.descriptor, size);
    if (error == 0 || error == EOPNOTSUPP || error == ENOSYS) {
        return true;
    }
    if (static_cast<std::int64_t>(size) > out.old_size) {
        [[maybe_unused]] const int cut = ftruncate(out.descriptor, static_cast<off_t>(out.old_size));
    }
    return false;
}

bool same_identity(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool finish_new_file(bool complete)
{
    // A signal between the rename and the flag's clearing finds no file
    // under the new name to remove, and removes none.
    const bool replaced = complete && rename(new_path, target_path) == 0;
    if (!replaced) {
        unlink(new_path);
    }
    new_file_exists = 0;
    return replaced;
}

bool close_output(int descriptor)
{
    return close(descriptor) == 0;
}

bool write_all(int descriptor, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0 && errno == EINTR) {
            continue;  // a signal came before anything was written
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool write_in_place(const output_file& out, const std::uint8_t* data, std::size_t size)
{
    // Stopped half way, the file would be neither the old nor the new.
    const signals_held held;
    return reserve(out, size) && write_all(out.descriptor, data, size) &&
           ftruncate(out.descriptor, static_cast<off_t>(size)) == 0;
}

bool open_output(const char* path, output_file& out)
{
    // An existing file must take writing, as OUT itself would be written,
    // whether it is then replaced or written in place.
    const int existing = open(path, O_WRONLY | O_CLOEXEC);
    bool followed = false;
    if (existing < 0) {
        // Missing, or a symbolic link to a missing file: created by the
        // rename, where the links lead.
        return errno == ENOENT && follow_links(path, followed) && create_new_file(out, nullptr);
    }
    struct stat status {};
    if (fstat(existing, &status) != 0) {
        close(existing);
        return false;
    }
    out.descriptor = existing;
    if (!S_ISREG(status.st_mode)) {
        out.kind = output_kind::direct;
        return true;
    }
    // The rename must replace the file that was opened: not so where a
    // link leads elsewhere by name than by the file it opens (a
    // /proc/self/fd link to a file since removed, or a link changed
    // meanwhile).
    struct stat target_status {};
    if (status.st_nlink == 1 && follow_links(path, followed) &&
        (!followed || (stat(target_path, &target_status) == 0 && same_identity(status, target_status))) &&
        create_new_file(out, &status)) {
        close(existing);
        return true;
    }
    out.kind = output_kind::in_place;
    out.old_size = status.st_size;
    return true;
}

void remove_new_output_on_signals()
{
    for (const int signal : removal_signals) {
        // One call where the signal was not ignored, which is the rule.
        if (std::signal(signal, remove_new_file_and_end) == SIG_IGN) {
            std::signal(signal, SIG_IGN);
        }
    }
}

}  // namespace cli
