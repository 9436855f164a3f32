#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "cli/file_identity.h"
#include "cli/output_file.h"
#include "cli/output_file_platform.h"
#include "cli/standard_file.h"

namespace cli {
namespace {

// The longest path the ANSI calls take.
constexpr std::size_t PATH_ROOM = MAX_PATH;

char target_path[PATH_ROOM];
char new_path[PATH_ROOM];
// Set while the new file exists under new_path, for the console handler.
volatile LONG new_file_exists = 0;
// Set while OUT is written in place: the console handler waits.
volatile LONG signals_are_held = 0;
// Whether OUT existed: ReplaceFile then keeps its attributes and its
// security, as a rename over it would not.
bool target_exists;

HANDLE handle_of(int descriptor)
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the CRT hands out OS handles as integers
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// A CRT descriptor for `handle`, so that the programs close it as any.
int descriptor_of(HANDLE handle)
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
}

// Ctrl-C and the console's closing: the new file goes. It was opened to
// let others delete it, so the deletion takes even while the main thread
// still writes it, and is done when the process ends. The default
// handler, which runs next, ends the process.
BOOL WINAPI remove_new_file_and_end(DWORD)
{
    while (InterlockedCompareExchange(&signals_are_held, 0, 0) != 0) {
        Sleep(1);
    }
    if (new_file_exists != 0) {
        DeleteFileA(new_path);
    }
    return FALSE;
}

// The length of the directory part of `path`, its final separator
// included: 0 for a path in the current directory.
std::size_t directory_length(const char* path)
{
    std::size_t length = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i) {
        if (path[i] == '/' || path[i] == '\\' || path[i] == ':') {
            length = i + 1;
        }
    }
    return length;
}

// A name for the new file in OUT's directory that no other run is likely
// to take; creating it exclusively makes sure.
bool name_new_file(unsigned attempt)
{
    const auto mixed = GetCurrentProcessId() * 2654435761U ^ GetTickCount() ^ (attempt * 40503U);
    return name_beside(target_path, directory_length(target_path), mixed, new_path, PATH_ROOM);
}

bool create_new_file(output_file& out)
{
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        if (!name_new_file(attempt)) {
            return false;
        }
        const HANDLE handle = CreateFileA(new_path, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return false;
        }
        InterlockedExchange(&new_file_exists, 1);
        out.descriptor = descriptor_of(handle);
        out.kind = output_kind::replaced;
        return true;
    }
    return false;
}

// Moves all `size` bytes of `data` with `move`, ReadFile or WriteFile,
// which count in a DWORD: a larger block goes in pieces.
template <typename Byte, typename Move>
bool move_all(HANDLE handle, Byte* data, std::size_t size, Move move)
{
    while (size > 0) {
        const auto piece = static_cast<DWORD>(size < 0x40000000U ? size : 0x40000000U);
        DWORD moved = 0;
        if (move(handle, data, piece, &moved) == 0 || moved == 0) {
            return false;
        }
        data += moved;
        size -= moved;
    }
    return true;
}

bool seek_to(int descriptor, std::int64_t offset)
{
    LARGE_INTEGER position{};
    position.QuadPart = offset;
    return SetFilePointerEx(handle_of(descriptor), position, nullptr, FILE_BEGIN) != 0;
}

// OUT, a file to be written in place, opened again for reading too, so
// that the bytes it holds can be put back; false where it cannot be, or
// where the path now leads to another file.
bool reopen_for_reading(const char* path, const BY_HANDLE_FILE_INFORMATION& opened, output_file& out)
{
    const HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (GetFileInformationByHandle(handle, &info) == 0 || !same_identity(info, opened)) {
        CloseHandle(handle);
        return false;
    }
    out.descriptor = descriptor_of(handle);
    out.kind = output_kind::in_place;
    return true;
}

}  // namespace

bool finish_new_file(bool complete)
{
    const bool replaced =
        complete && (target_exists ? ReplaceFileA(target_path, new_path, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                                  nullptr, nullptr) != 0
                                   : MoveFileExA(new_path, target_path, MOVEFILE_REPLACE_EXISTING) != 0);
    if (!replaced) {
        DeleteFileA(new_path);
    }
    InterlockedExchange(&new_file_exists, 0);
    return replaced;
}

bool close_output(int descriptor)
{
    return _close(descriptor) == 0;
}

bool write_all(int descriptor, const std::uint8_t* data, std::size_t size)
{
    return move_all(handle_of(descriptor), data, size, [](HANDLE handle, const std::uint8_t* at, DWORD n, DWORD* moved) {
        return WriteFile(handle, at, n, moved, nullptr);
    });
}

signals_held::signals_held()
{
    InterlockedExchange(&signals_are_held, 1);
}

signals_held::~signals_held()
{
    InterlockedExchange(&signals_are_held, 0);
}

bool lock_for_writing(int descriptor)
{
    OVERLAPPED whole{};
    return LockFileEx(handle_of(descriptor), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

bool size_of(int descriptor, std::int64_t& size)
{
    LARGE_INTEGER got{};
    if (GetFileSizeEx(handle_of(descriptor), &got) == 0) {
        return false;
    }
    size = got.QuadPart;
    return true;
}

// Growing OUT to `size` takes its room on the disk, and fails for a full
// disk with OUT as it was.
room reserve_room(int descriptor, std::size_t size, std::int64_t old_size)
{
    const auto new_size = static_cast<std::int64_t>(size);
    if (new_size <= old_size || set_size(descriptor, new_size)) {
        return room::reserved;
    }
    [[maybe_unused]] const bool cut = set_size(descriptor, old_size);
    return room::none;
}

bool read_at(int descriptor, std::int64_t offset, std::uint8_t* data, std::size_t size)
{
    return seek_to(descriptor, offset) &&
           move_all(handle_of(descriptor), data, size, [](HANDLE handle, std::uint8_t* at, DWORD n, DWORD* moved) {
               return ReadFile(handle, at, n, moved, nullptr);
           });
}

bool write_at(int descriptor, std::int64_t offset, const std::uint8_t* data, std::size_t size)
{
    return seek_to(descriptor, offset) && write_all(descriptor, data, size);
}

bool set_size(int descriptor, std::int64_t size)
{
    return seek_to(descriptor, size) && SetEndOfFile(handle_of(descriptor)) != 0;
}

bool flush_to_disk(int descriptor)
{
    return FlushFileBuffers(handle_of(descriptor)) != 0;
}

bool open_output(const char* path, output_file& out)
{
    out.path = path;
    if (!names_a_file(path)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (is_standard(path)) {
        // Standard output as it is: its handle, written with WriteFile,
        // takes the bytes as they are.
        out.descriptor = _dup(1);
        out.kind = output_kind::direct;
        return out.descriptor >= 0;
    }
    // The full path, as ReplaceFile takes it (wine's, at least, takes no
    // relative one); the new file's path follows from it.
    const DWORD length = GetFullPathNameA(path, PATH_ROOM, target_path, nullptr);
    if (length == 0 || length >= PATH_ROOM) {
        return false;
    }
    const HANDLE existing = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    target_exists = existing != INVALID_HANDLE_VALUE;
    if (!target_exists) {
        return GetLastError() == ERROR_FILE_NOT_FOUND && create_new_file(out);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(existing) != FILE_TYPE_DISK || GetFileInformationByHandle(existing, &info) == 0) {
        out.descriptor = descriptor_of(existing);
        out.kind = output_kind::direct;
        return true;
    }
    const bool opened = (info.nNumberOfLinks == 1 && create_new_file(out)) || reopen_for_reading(path, info, out);
    CloseHandle(existing);
    return opened;
}

void remove_new_output_on_signals()
{
    SetConsoleCtrlHandler(remove_new_file_and_end, TRUE);
}

}  // namespace cli
