// A C++ program built against the installed library with CMake's
// find_package(nibdec CONFIG): consumer IN decodes the stream in the file
// IN to standard output.
#include <nibdec.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: consumer IN\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<char> in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<unsigned char> workspace(nib_workspace_size());
    std::vector<unsigned char> out(65536);
    std::size_t out_len = 0;
    const nib_status status = nib_decode(workspace.data(), in.data(), in.size(), out.data(), out.size(), &out_len, nullptr);
    if (status != NIB_OK) {
        std::fprintf(stderr, "%s\n", nib_status_string(status));
        return 1;
    }
    std::fwrite(out.data(), 1, out_len, stdout);
    return 0;
}
