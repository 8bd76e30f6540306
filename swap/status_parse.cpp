#include "swap/status_parse.h"

#include <cstring>

#include "sys/decimal.h"
#include "sys/line_pieces.h"
#include "sys/starts_with.h"

// "Name: %255s": skip blanks, then the word up to the next blank, at most 255 bytes.
static void apply_name(std::string_view value, SwapEntry& entry) {
    std::size_t begin = 0;
    while (begin < value.size() && is_c_space(value[begin])) ++begin;
    std::size_t end = begin;
    while (end < value.size() && end - begin < sizeof entry.name - 1 && !is_c_space(value[end]))
        ++end;
    if (end == begin) return;
    std::memcpy(entry.name, value.data() + begin, end - begin);
    entry.name[end - begin] = '\0';
}

void apply_status_piece(std::string_view piece, SwapEntry& entry) {
    // Most lines are neither key: decide on the raw bytes first (a NUL cannot match a key's
    // letters), and cut at a NUL only for the value of a line that is one.
    if (piece.empty() || (piece[0] != 'N' && piece[0] != 'V')) return;
    if (starts_with(piece, "Name:")) {
        apply_name(as_c_string(piece).substr(5), entry);
    } else if (starts_with(piece, "VmSwap:")) {
        std::size_t pos = 7;
        long kb = 0;
        if (scan_decimal_long(as_c_string(piece), pos, kb)) entry.swap_kb = kb;
    }
}

void parse_status_text(std::string_view text, SwapEntry& entry) {
    for_each_piece(text, [&](std::string_view piece) {
        apply_status_piece(piece, entry);
        return true;
    });
}
