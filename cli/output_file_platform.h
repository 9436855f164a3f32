// The pieces of cli/output_file.h that each platform does its own way,
// for output_file.cpp, which puts them together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cli/output_file.h"

namespace cli {

// Writes all of `data`, or fails.
bool write_all(int descriptor, const std::uint8_t* data, std::size_t size);

// Writes `data` over an OUT written in place, once its room is reserved.
bool write_in_place(const output_file& out, const std::uint8_t* data, std::size_t size);

bool close_output(int descriptor);

// Puts the new file in OUT's place where it is `complete`, and otherwise,
// or where that fails, removes it. True for OUT replaced.
bool finish_new_file(bool complete);

// The path of a new file beside the target: the first `directory`
// characters of `target`, then a hidden name made from `seed` (the
// process and the clock, mixed with the attempt), in `path`, which holds
// `room` characters. False where it does not fit.
bool name_beside(const char* target, std::size_t directory, std::uint32_t seed, char* path, std::size_t room);

}  // namespace cli
