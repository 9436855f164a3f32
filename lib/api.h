// nibdec.h for the library's own sources: its functions are the library's
// exported symbols, where everything else is compiled hidden.
#pragma once

#pragma GCC visibility push(default)
#include "nibdec.h"
#pragma GCC visibility pop
