#include <io.h>
#include <windows.h>

#include "cli/same_file.h"

namespace cli {
namespace {

bool same_identity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool is_same_file(std::FILE* in_file, const char* out_path)
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the CRT hands out OS handles as integers
    const auto in_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in_file)));
    BY_HANDLE_FILE_INFORMATION in_info{};
    if (in_handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(in_handle, &in_info) == 0) {
        return false;
    }
    // Opened for no access at all: only to ask the file who it is.
    const HANDLE out_handle = CreateFileA(out_path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (out_handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION out_info{};
    const bool same = GetFileInformationByHandle(out_handle, &out_info) != 0 && same_identity(in_info, out_info);
    CloseHandle(out_handle);
    return same;
}

}  // namespace cli
