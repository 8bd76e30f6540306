// Reading the two fields we need from a /proc/<pid>/status text.
#pragma once

#include <cstddef>
#include <string_view>

#include "swap/swap_entry.h"

// Applies one line piece (as fgets with a 512-byte buffer returns it) to entry:
// "Name:" sets name to the value's first word (at most 255 bytes), "VmSwap:" sets swap_kb.
// Other pieces, and values that do not parse, leave entry as it was.
void apply_status_piece(std::string_view piece, SwapEntry& entry);

// Applies every piece of a whole status text, in order: a later key wins.
void parse_status_text(std::string_view text, SwapEntry& entry);

// Applies, in order, the pieces of data[0, size) that are complete (they end in a '\n', or
// are line_piece_max bytes without one) and, when at_end, the rest as a last piece; returns
// the bytes those pieces cover. The same pieces as next_piece_length cuts, found with one pass
// over the newlines rather than a search per line, and only pieces that can be a key are parsed.
std::size_t apply_status_pieces(const char* data, std::size_t size, bool at_end, SwapEntry& entry);
