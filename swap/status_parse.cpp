#include "swap/status_parse.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    apply_status_pieces(text.data(), text.size(), true, entry);
}

// Calls on_newline(i) for every '\n' at data[i], in order: sixteen bytes at a time where the
// processor has SSE2, so that a status text of 55 short lines costs no search call per line.
template <typename OnNewline>
static void for_each_newline(const char* data, std::size_t size, OnNewline&& on_newline) {
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    for (; size - at >= 16; at += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, newline)));
        for (; mask != 0; mask &= mask - 1)
            on_newline(at + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
#endif
    while (at < size) {
        const void* found = std::memchr(data + at, '\n', size - at);
        if (!found) return;
        std::size_t i = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        on_newline(i);
        at = i + 1;
    }
}

// Only "Name:" and "VmSwap:" pieces change an entry: the rest are passed over on their first
// byte, and the dozen other "Vm" lines on their first four.
static inline void apply_if_key(const char* piece, std::size_t n, SwapEntry& entry) {
    if (n >= 5 && (piece[0] == 'N' || piece[0] == 'V') &&
        (std::memcmp(piece, "Name", 4) == 0 || std::memcmp(piece, "VmSw", 4) == 0))
        apply_status_piece(std::string_view(piece, n), entry);
}

std::size_t apply_status_pieces(const char* data, std::size_t size, bool at_end, SwapEntry& entry) {
    std::size_t start = 0;  // where the next piece begins; no '\n' lies before it unseen
    for_each_newline(data, size, [&](std::size_t newline) {
        for (; newline - start >= line_piece_max; start += line_piece_max)
            apply_if_key(data + start, line_piece_max, entry);
        apply_if_key(data + start, newline + 1 - start, entry);
        start = newline + 1;
    });
    for (; size - start >= line_piece_max; start += line_piece_max)
        apply_if_key(data + start, line_piece_max, entry);
    if (at_end && start < size) {
        apply_if_key(data + start, size - start, entry);
        start = size;
    }
    return start;
}
