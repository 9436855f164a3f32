// The output file of the programs. It is opened before the run knows
// whether it will succeed, and a run that fails, however it fails, leaves
// it as it found it: an existing OUT keeps its contents, and a missing one
// stays missing.
//
// A regular OUT, or the regular file that a symbolic link OUT leads to, is
// replaced: the run writes a new file in the same directory and renames it
// over OUT only once every byte is written and the new file closed without
// error. The new file takes the permission bits (and, where the system
// lets it, the owner) of the file it replaces.
//
// Where a rename cannot serve, the file is written in place: when it has
// more than one hard link, which a rename would split; when its directory
// takes no new file; or when the owner of the file it replaces cannot be
// kept. One run at a time writes a file in place (the others wait for its
// lock). Before a byte of it changes, the room for the new contents is
// reserved, or where the file system reserves none, the file size limit
// and the free space are checked, so that a full disk or a file size limit
// is found while OUT is still whole; where neither can be done, OUT is not
// written. The bytes that the new contents cover are kept, and any later
// step that fails (the write, the cut to the new size, the flush to the
// disk) puts them back.
//
// An OUT that is not a regular file (a device, a FIFO), or that names one
// of the program's own descriptors (`-`, /dev/stdout, /dev/fd/N,
// /proc/self/fd/N), is written as it is, through that descriptor, at its
// position or appending where it appends, and never emptied nor removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace cli {

enum class output_kind : std::uint8_t {
    replaced,  // a new file, renamed over the target once written
    in_place,  // the target itself, written over after the room is reserved
    direct,    // not a regular file: written as it is
};

struct output_file {
    int descriptor;  // the new file, or OUT (the file its links lead to)
    output_kind kind;
    const char* path;  // OUT as given, for the messages
};

// False for a path that names no file at all: the empty one.
bool names_a_file(const char* path);

// Opens the way to OUT without changing it: creates the new file that
// will replace it, or opens OUT itself. False when OUT can be neither
// replaced nor opened for writing (an empty path names no file; a file
// written in place must open for reading too, to keep what it held),
// which is the "Can't create/open out" of the programs; errno (or the last
// error) then says why.
bool open_output(const char* path, output_file& out);

// For a run that fails before its write: closes the file and removes the
// new file, so that OUT is left as it was.
void abandon_output(output_file& out);

// Writes `size` bytes in one block write and closes `in_file`, then the
// output; a replaced OUT is then renamed into place. A failed write, close
// or rename, which is where a full disk shows, leaves OUT as it was found
// (a device or a pipe as far as the write went), removes the new file,
// prints "Can't write out" and the reason, and ends the program with
// EXIT_TROUBLE; so does an
// OUT written in place whose room can be neither reserved nor checked,
// with its own message, and one whose old bytes could not be put back
// after a failure, which says that OUT is damaged.
void write_and_close(std::FILE* in_file, output_file& out, const std::uint8_t* data, std::size_t size);

// For a program that has its whole result before it touches OUT: opens
// the way to OUT ("Can't create/open out" and the usage text if it
// cannot), then writes and closes as write_and_close does.
void write_to_new_output(std::FILE* in_file, const char* path, const std::uint8_t* data, std::size_t size);

// Every signal that ends the process and can be caught (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGALRM, SIGUSR1 and the others, where the system has
// them; not the faults of the program's own code, SIGSEGV and its kind,
// which the sanitizers report) removes the new file before the process
// ends with the signal's status. A signal that the program's parent has
// ignored stays ignored.
void remove_new_output_on_signals();

}  // namespace cli
