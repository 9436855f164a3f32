#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <string_view>

#include "cli/file_identity.h"
#include "cli/output_file.h"
#include "cli/output_file_platform.h"
#include "cli/standard_file.h"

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

// The signals that end the process and that a handler can catch, where
// the system has them, but the faults of the program's own code (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGTRAP), which the sanitizers report: each
// removes the new file first. The real-time signals follow.
constexpr int removal_signals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGSYS)
    SIGSYS,
#endif
};

template <typename Visit>
void for_each_removal_signal(Visit visit)
{
    for (const int signal : removal_signals) {
        visit(signal);
    }
#if defined(SIGRTMIN)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        visit(signal);
    }
#endif
}

// The signals held back while the new file is created, so that a file
// made is always a file known, and while OUT is written in place.
sigset_t removal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for_each_removal_signal([&set](int signal) { sigaddset(&set, signal); });
    return set;
}

sigset_t before_held;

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
        errno = ENAMETOOLONG;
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
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(target_path + kept, link, added);
        target_path[kept + added] = '\0';
        followed = true;
    }
    errno = ELOOP;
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

// Whether `size` bytes fit under the process's file size limit, past
// which a write fails (SIGXFSZ is ignored) part way.
bool within_size_limit(std::size_t size)
{
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           static_cast<std::uint64_t>(size) <= static_cast<std::uint64_t>(limit.rlim_cur);
}

// Where the file system reserves nothing (ext2, NFSv3): whether its free
// space takes the blocks that `size` bytes need beyond those the file
// holds, and the blocks that map them, counted as an ext2 counts them
// (one for each block size / 4 blocks, with room for three levels).
room free_space_for(int descriptor, std::size_t size)
{
    struct statvfs system {};
    struct stat status {};
    if (fstatvfs(descriptor, &system) != 0 || fstat(descriptor, &status) != 0 || system.f_bsize < 4) {
        return room::unknown;
    }
    const std::uint64_t block = system.f_bsize;
    const std::uint64_t blocks = (size + block - 1) / block;
    const std::uint64_t needed = (blocks + blocks / (block / 4) + 3) * block;
    const auto held = static_cast<std::uint64_t>(status.st_blocks) * 512;
    const std::uint64_t free = static_cast<std::uint64_t>(system.f_bavail) * system.f_frsize;
    if (needed <= held || needed - held <= free) {
        return room::reserved;
    }
    errno = ENOSPC;
    return room::none;
}

// Moves all `size` bytes of `data` with `move` (a read or a write of n
// bytes at `at`, the `done` bytes before them moved already), through
// short moves and signals that come before anything moved.
template <typename Byte, typename Move>
bool move_all(Byte* data, std::size_t size, Move move)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t moved = move(data + done, size - done, done);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(moved);
    }
    return true;
}

// The descriptor that a path names where it names one of the process's
// own: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N or
// /proc/PID/fd/N with the process's own PID. -1 for any other path.
int own_descriptor_named(std::string_view path)
{
    if (path == "/dev/stdin") {
        return 0;
    }
    if (path == "/dev/stdout") {
        return 1;
    }
    if (path == "/dev/stderr") {
        return 2;
    }
    std::string_view number;
    if (path.starts_with("/dev/fd/")) {
        number = path.substr(8);
    } else if (path.starts_with("/proc/")) {
        std::string_view rest = path.substr(6);
        const std::size_t slash = rest.find('/');
        const std::string_view process = rest.substr(0, slash);
        long pid = -1;
        const bool own = process == "self" || (std::from_chars(process.data(), process.data() + process.size(), pid).ptr ==
                                                   process.data() + process.size() &&
                                               pid == static_cast<long>(getpid()));
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        if (!own || !rest.starts_with("/fd/")) {
            return -1;
        }
        number = rest.substr(4);
    } else {
        return -1;
    }
    int descriptor = -1;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), descriptor);
    return error == std::errc{} && end == number.data() + number.size() && !number.empty() ? descriptor : -1;
}

// OUT as one of the process's own descriptors: a copy of it, written as
// it is, or false where it is not open for writing.
bool open_own_descriptor(int named, output_file& out)
{
    const int flags = fcntl(named, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return false;
    }
    out.descriptor = fcntl(named, F_DUPFD_CLOEXEC, 0);
    out.kind = output_kind::direct;
    return out.descriptor >= 0;
}

// OUT, a regular file to be written in place, opened again for reading
// too, so that the bytes it holds can be put back; false where it cannot
// be, or where the path now leads to another file.
bool reopen_for_reading(const char* path, const struct stat& opened, output_file& out)
{
    const int descriptor = open(path, O_RDWR | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !same_identity(status, opened)) {
        if (descriptor >= 0) {
            close(descriptor);
        }
        return false;
    }
    out.descriptor = descriptor;
    out.kind = output_kind::in_place;
    return true;
}

}  // namespace

signals_held::signals_held()
{
    const sigset_t held = removal_set();
    sigprocmask(SIG_BLOCK, &held, &before_held);
}

signals_held::~signals_held()
{
    sigprocmask(SIG_SETMASK, &before_held, nullptr);
}

bool lock_for_writing(int descriptor)
{
    int locked = -1;
    do {
        locked = flock(descriptor, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    // A file system without locks (some FUSE ones) is written unlocked,
    // as any program writes it there.
    return locked == 0 || errno == ENOLCK || errno == EOPNOTSUPP;
}

bool size_of(int descriptor, std::int64_t& size)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        return false;
    }
    size = status.st_size;
    return true;
}

// The reservation fails for a full disk, or for a size past the process's
// file size limit; it may have grown the file, which is then cut back.
room reserve_room(int descriptor, std::size_t size, std::int64_t old_size)
{
    if (!within_size_limit(size)) {
        errno = EFBIG;
        return room::none;
    }
    if (size == 0) {
        return room::reserved;
    }
    const int error = allocate(descriptor, size);
    if (error == 0) {
        return room::reserved;
    }
    if (error == EOPNOTSUPP || error == ENOSYS) {
        return free_space_for(descriptor, size);
    }
    if (static_cast<std::int64_t>(size) > old_size) {
        [[maybe_unused]] const bool cut = set_size(descriptor, old_size);
    }
    errno = error;
    return room::none;
}

bool read_at(int descriptor, std::int64_t offset, std::uint8_t* data, std::size_t size)
{
    return move_all(data, size, [&](std::uint8_t* at, std::size_t n, std::size_t done) {
        return pread(descriptor, at, n, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
}

bool write_at(int descriptor, std::int64_t offset, const std::uint8_t* data, std::size_t size)
{
    return move_all(data, size, [&](const std::uint8_t* at, std::size_t n, std::size_t done) {
        return pwrite(descriptor, at, n, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
}

bool set_size(int descriptor, std::int64_t size)
{
    return ftruncate(descriptor, static_cast<off_t>(size)) == 0;
}

bool flush_to_disk(int descriptor)
{
    return fsync(descriptor) == 0 || errno == EINVAL;
}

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
    return move_all(data, size, [&](const std::uint8_t* at, std::size_t n, std::size_t) {
        return write(descriptor, at, n);
    });
}

bool open_output(const char* path, output_file& out)
{
    out.path = path;
    if (!names_a_file(path)) {
        errno = ENOENT;
        return false;
    }
    const int named = is_standard(path) ? STDOUT_FILENO : own_descriptor_named(path);
    if (named >= 0) {
        return open_own_descriptor(named, out);
    }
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
    const bool reopened = reopen_for_reading(path, status, out);
    close(existing);
    return reopened;
}

void remove_new_output_on_signals()
{
    for_each_removal_signal([](int signal) {
        // One call where the signal was not ignored, which is the rule.
        if (std::signal(signal, remove_new_file_and_end) == SIG_IGN) {
            std::signal(signal, SIG_IGN);
        }
    });
}

}  // namespace cli
