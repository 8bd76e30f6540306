/*
 * Turns text from outside into a displayable string in one left-to-right pass. display_text first
 * shortens the input with cut, then at each position skips an escape sequence, judges one ASCII
 * byte, or asks utf8_sequence_length how many bytes belong together and replaces or copies them as
 * a unit. No step appends more bytes than it consumes, so the result is never longer than the
 * shortened input.
 */
#include "sys/display_text.h"

namespace {

// Plain char may be signed, and 0xE2 would then compare as a negative number; the range tests here
// rely on this cast.
unsigned char byte_at(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string_view cut(std::string_view text, const DisplayTextRules& rules) {
    if (text.size() <= rules.max_bytes) return text;
    std::size_t end = rules.max_bytes;
    // Looks back from the cut for a sequence that reaches past it, measured on the uncut text,
    // since in the shortened one it would look malformed. With max_bytes 5 and a three-byte
    // character at index 4, back 1 finds length 3 > 1 and end becomes 4.
    if (rules.whole_characters)
        for (std::size_t back = 1; back <= 3 && back <= end; ++back)
            if (utf8_sequence_length(text, end - back) > back) {
                end -= back;
                break;
            }
    return text.substr(0, end);
}

// Where the control sequence whose "ESC [" ends just before i ends: after its first letter.
std::size_t after_escape_sequence(std::string_view text, std::size_t i) {
    while (i < text.size() && !is_letter(byte_at(text, i))) ++i;
    return i < text.size() ? i + 1 : i;
}

bool shows_as_is(unsigned char c, const DisplayTextRules& rules) {
    if (c == '\t' || c == '\n') return rules.keep_tabs_and_newlines;
    return c >= 0x20 && c != 0x7F;
}

// '^' or 'v' for the trend arrow of the sequence of length at i, 0 for any other.
char ascii_arrow(std::string_view text, std::size_t i, std::size_t length) {
    if (length != 3 || byte_at(text, i) != 0xE2 || byte_at(text, i + 1) != 0x96) return 0;
    if (byte_at(text, i + 2) == 0xB2) return '^';
    if (byte_at(text, i + 2) == 0xBC) return 'v';
    return 0;
}

// Whether the well-formed sequence of length at i is U+202A..U+202E or U+2066..U+2069.
bool bidi_control(std::string_view text, std::size_t i, std::size_t length) {
    if (length != 3 || byte_at(text, i) != 0xE2) return false;
    const unsigned char second = byte_at(text, i + 1), third = byte_at(text, i + 2);
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
           (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    unsigned char lead = byte_at(text, i);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    // C0 and C1 could only begin overlong forms and F5 upwards would exceed U+10FFFF, so they end
    // in the final else.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else
        return 0;
    // Has to precede the continuation tests, because byte_at does no bounds check.
    if (i + length > text.size()) return 0;
    if (byte_at(text, i + 1) < low || byte_at(text, i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte_at(text, i + k) < 0x80 || byte_at(text, i + k) > 0xBF) return 0;
    return length;
}

std::string display_text(std::string_view text, const DisplayTextRules& rules) {
    text = cut(text, rules);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = byte_at(text, i);
        // With the rule off, or no '[' following, ESC reaches the ASCII branch and becomes '?',
        // while the characters after it stay as text.
        if (c == 0x1B && rules.drop_escape_sequences && i + 1 < text.size() && text[i + 1] == '[') {
            i = after_escape_sequence(text, i + 2);
            continue;
        }
        if (c < 0x80) {
            out += shows_as_is(c, rules) ? static_cast<char>(c) : '?';
            ++i;
            continue;
        }
        const std::size_t length = utf8_sequence_length(text, i);
        if (length == 0) {  // a byte outside any well-formed sequence
            out += rules.keep_stray_high_bytes && c >= 0xA0 ? static_cast<char>(c) : '?';
            // One byte only, so that the next is tried as a lead itself: in E2 41 the 'A' still
            // shows.
            ++i;
            continue;
        }
        const bool c1_control = length == 2 && c == 0xC2 && byte_at(text, i + 1) <= 0x9F;
        const char arrow = rules.ascii_arrows ? ascii_arrow(text, i, length) : 0;
        // The order decides overlaps: an arrow is converted even when keep_utf8 is false, whereas
        // a bidi control then takes the per-byte branch and gives three '?'.
        if (arrow)
            out += arrow;
        else if (rules.mask_bidi_controls && rules.keep_utf8 && bidi_control(text, i, length))
            out += '?';
        else if (c1_control || !rules.keep_utf8)
            out.append(length, '?');
        else
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}
