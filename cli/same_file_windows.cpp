#include <io.h>
#include <windows.h>

#include "cli/file_identity.h"
#include "cli/same_file.h"
#include "cli/standard_file.h"

namespace cli {
namespace {

bool information_of(int descriptor, BY_HANDLE_FILE_INFORMATION& info)
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the CRT hands out OS handles as integers
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) != 0;
}

// Whether `path` names the file open as `descriptor`. `flags` says how the
// path is opened to ask: FILE_FLAG_OPEN_REPARSE_POINT asks a link about
// itself rather than about the file it points to.
bool names_open_file(const char* path, int descriptor, DWORD flags)
{
    BY_HANDLE_FILE_INFORMATION open_info{};
    if (!information_of(descriptor, open_info)) {
        return false;
    }
    // Opened for no access at all: only to ask the file who it is.
    const HANDLE path_handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (path_handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION path_info{};
    const bool same = GetFileInformationByHandle(path_handle, &path_info) != 0 && same_identity(open_info, path_info);
    CloseHandle(path_handle);
    return same;
}

}  // namespace

bool is_same_open_file(std::FILE* a, std::FILE* b)
{
    BY_HANDLE_FILE_INFORMATION a_info{};
    BY_HANDLE_FILE_INFORMATION b_info{};
    return information_of(_fileno(a), a_info) && information_of(_fileno(b), b_info) && same_identity(a_info, b_info);
}

bool is_same_file(std::FILE* file, const char* path)
{
    if (is_standard(path)) {
        return is_same_open_file(file, stdout);
    }
    return names_open_file(path, _fileno(file), 0);
}

}  // namespace cli
