// The pieces of cli/output_file.h that each platform does its own way,
// for output_file.cpp, which puts them together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cli/output_file.h"

namespace cli {

// Writes all of `data`, or fails.
bool write_all(int descriptor, const std::uint8_t* data, std::size_t size);

bool close_output(int descriptor);

// Puts the new file in OUT's place where it is `complete`, and otherwise,
// or where that fails, removes it. True for OUT replaced.
bool finish_new_file(bool complete);

// The path of a new file beside the target: the first `directory`
// characters of `target`, then a hidden name made from `seed` (the
// process and the clock, mixed with the attempt), in `path`, which holds
// `room` characters. False where it does not fit.
bool name_beside(const char* target, std::size_t directory, std::uint32_t seed, char* path, std::size_t room);

// The steps of writing over an OUT in place, which output_file.cpp puts in
// order; each is true where it worked.

// Holds back, while it lives, the signals that would end the process: a
// write in place stopped half way would leave OUT neither old nor new.
class signals_held {
public:
    signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;
    ~signals_held();
};

// Waits until no other run writes OUT in place; the lock goes with the
// descriptor's closing.
bool lock_for_writing(int descriptor);

bool size_of(int descriptor, std::int64_t& size);

enum class room : std::uint8_t {
    reserved,  // the file can take the bytes: no full disk nor size limit will stop the write
    none,      // it cannot: the file is as it was
    unknown,   // the file system reserves nothing, and whether the bytes fit cannot be told
};

// Makes sure that OUT, of `old_size` bytes, can take `size` bytes before a
// byte of it changes. A reservation that fails leaves OUT at its old size.
room reserve_room(int descriptor, std::size_t size, std::int64_t old_size);

bool read_at(int descriptor, std::int64_t offset, std::uint8_t* data, std::size_t size);
bool write_at(int descriptor, std::int64_t offset, const std::uint8_t* data, std::size_t size);
bool set_size(int descriptor, std::int64_t size);

// Waits until what was written is on the disk: a file system that writes
// late (NFS) reports a full disk only then.
bool flush_to_disk(int descriptor);

}  // namespace cli
