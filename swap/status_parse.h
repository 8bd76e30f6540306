// Reading the two fields we need from a /proc/<pid>/status text.
#pragma once

#include <string_view>

#include "swap/swap_entry.h"

// Applies one line piece (as fgets with a 512-byte buffer returns it) to entry:
// "Name:" sets name to the value's first word (at most 255 bytes), "VmSwap:" sets swap_kb.
// Other pieces, and values that do not parse, leave entry as it was.
void apply_status_piece(std::string_view piece, SwapEntry& entry);

// Applies every piece of a whole status text, in order: a later key wins.
void parse_status_text(std::string_view text, SwapEntry& entry);
