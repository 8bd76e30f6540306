// Reading the two fields we need from a /proc/<pid>/status text.
#pragma once

#include <cstddef>
#include <string_view>

#include "swap/read/swap_entry.h"

#include "sys/line_pieces.h"

// What a holder's status gives beyond name and swap, read by the scan in the same pass: all of
// the first "Name:" line after its tab and the first "Uid:" number that parses, as
// parse_holder_status reads them. A Name: line longer than a piece is only marked cut.
struct StatusExtras {
    char name[line_piece_max];
    std::size_t name_size = 0;
    NameKept name_kept = NameKept::none;
    long uid = -1;

    // Moves what was kept into entry.
    void keep_in(SwapEntry& entry) const;
};

// Applies one line piece (as fgets with a 512-byte buffer returns it) to entry:
// "Name:" sets name to the value's first word (at most 255 bytes), "VmSwap:" sets swap_kb.
// Other pieces, and values that do not parse, leave entry as it was. With extras, "Name:" and
// "Uid:" fill it too.
void apply_status_piece(std::string_view piece, SwapEntry& entry, StatusExtras* extras = nullptr);

// Applies every piece of a whole status text, in order: a later key wins.
void parse_status_text(std::string_view text, SwapEntry& entry);

// Applies, in order, the pieces of data[0, size) that are complete (they end in a '\n', or
// are line_piece_max bytes without one) and, when at_end, the rest as a last piece; returns
// the bytes those pieces cover. The same pieces as next_piece_length cuts, found with one pass
// over the newlines rather than a search per line, and only pieces that can be a key are parsed.
std::size_t apply_status_pieces(const char* data, std::size_t size, bool at_end, SwapEntry& entry,
                                StatusExtras* extras = nullptr);
