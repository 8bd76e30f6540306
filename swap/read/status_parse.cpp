#include "swap/read/status_parse.h"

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

// The first Name: line after its tab, without its newline; a piece that fills the fgets
// buffer without one is only the start of its line.
static void keep_whole_name(std::string_view piece, StatusExtras& extras) {
    if (extras.name_kept != NameKept::none) return;
    std::string_view value = piece.substr(5);
    if (!value.empty() && value[0] == '\t') value.remove_prefix(1);
    if (!value.empty() && value.back() == '\n') {
        value.remove_suffix(1);
    } else if (piece.size() == line_piece_max) {
        extras.name_kept = NameKept::cut;
        return;
    }
    std::memcpy(extras.name, value.data(), value.size());
    extras.name_size = value.size();
    extras.name_kept = NameKept::whole;
}

static void keep_uid(std::string_view piece, StatusExtras& extras) {
    std::size_t pos = 4;
    long uid = 0;
    if (extras.uid < 0 && scan_decimal_long(piece, pos, uid) && uid >= 0 && uid <= 4294967295L)
        extras.uid = uid;
}

void StatusExtras::keep_in(SwapEntry& entry) const {
    entry.name_kept = name_kept;
    if (name_kept == NameKept::whole) entry.whole_name.assign(name, name_size);
    entry.uid = uid;
}

void apply_status_piece(std::string_view piece, SwapEntry& entry, StatusExtras* extras) {
    // Most lines are neither key: decide on the raw bytes first (a NUL cannot match a key's
    // letters), and cut at a NUL only for the value of a line that is one.
    if (piece.empty() || (piece[0] != 'N' && piece[0] != 'V' && piece[0] != 'U')) return;
    if (starts_with(piece, "Name:")) {
        apply_name(as_c_string(piece).substr(5), entry);
        if (extras) keep_whole_name(piece, *extras);
    } else if (extras && starts_with(piece, "Uid:")) {
        keep_uid(piece, *extras);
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

// Only "Name:", "VmSwap:" and (with extras) "Uid:" pieces change an entry: the rest are
// passed over on their first byte, and the dozen other "Vm" lines on their first four.
static inline void apply_if_key(const char* piece, std::size_t n, SwapEntry& entry,
                                StatusExtras* extras) {
    if (n >= 4 && (piece[0] == 'N' || piece[0] == 'V' || piece[0] == 'U') &&
        (std::memcmp(piece, "Name", 4) == 0 || std::memcmp(piece, "VmSw", 4) == 0 ||
         std::memcmp(piece, "Uid:", 4) == 0))
        apply_status_piece(std::string_view(piece, n), entry, extras);
}

std::size_t apply_status_pieces(const char* data, std::size_t size, bool at_end, SwapEntry& entry,
                                StatusExtras* extras) {
    std::size_t start = 0;  // where the next piece begins; no '\n' lies before it unseen
    for_each_newline(data, size, [&](std::size_t newline) {
        for (; newline - start >= line_piece_max; start += line_piece_max)
            apply_if_key(data + start, line_piece_max, entry, extras);
        apply_if_key(data + start, newline + 1 - start, entry, extras);
        start = newline + 1;
    });
    for (; size - start >= line_piece_max; start += line_piece_max)
        apply_if_key(data + start, line_piece_max, entry, extras);
    if (at_end && start < size) {
        apply_if_key(data + start, size - start, entry, extras);
        start = size;
    }
    return start;
}
