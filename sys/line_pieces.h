// Reading text line by line the way fgets does with a fixed line buffer, but from a
// descriptor through one fixed read buffer: a line longer than the line buffer holds comes
// out in pieces, and each piece counts as a line of its own, exactly as repeated fgets calls
// would return them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "sys/fd_io.h"

// fgets(line, 512, file) returns at most 511 bytes per call.
constexpr std::size_t line_piece_max = 511;

// Length of the next piece at the start of rest: through the first '\n' within the first
// line_piece_max bytes, else line_piece_max bytes, else (only at end of input) all of rest.
// 0 when rest is empty, or when more input is needed to decide.
inline std::size_t next_piece_length(std::string_view rest, bool at_end) {
    std::size_t window = rest.size() < line_piece_max ? rest.size() : line_piece_max;
    if (const void* nl = std::memchr(rest.data(), '\n', window))
        return static_cast<std::size_t>(static_cast<const char*>(nl) - rest.data()) + 1;
    if (window == line_piece_max || at_end) return window;
    return 0;
}

// Hands every piece read from fd to on_piece (a callable taking std::string_view and returning
// true to go on; it stops early on false), using buffer (at least line_piece_max bytes) for
// the reads. A read error ends the input like end of file.
template <typename OnPiece>
void for_each_piece(int fd, char* buffer, std::size_t capacity, OnPiece&& on_piece) {
    std::size_t have = 0;
    bool at_end = false;
    for (;;) {
        std::size_t start = 0;
        while (std::size_t n =
                   next_piece_length(std::string_view(buffer + start, have - start), at_end)) {
            if (!on_piece(std::string_view(buffer + start, n))) return;
            start += n;
        }
        if (at_end) return;
        std::memmove(buffer, buffer + start, have - start);
        have -= start;
        ssize_t got = read_some(fd, buffer + have, capacity - have);
        if (got <= 0)
            at_end = true;
        else
            have += static_cast<std::size_t>(got);
    }
}

// What string functions see of a piece: fgets keeps NUL bytes, but the C string stops at the first.
inline std::string_view as_c_string(std::string_view piece) {
    std::size_t nul = piece.find('\0');
    return nul == std::string_view::npos ? piece : piece.substr(0, nul);
}
