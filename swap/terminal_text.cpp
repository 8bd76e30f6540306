/*
 * Copies text and overwrites in place the bytes a terminal would act on, so the output is as long
 * as the input. mask_control_bytes walks the text, asking utf8_sequence_length at each non-ASCII
 * byte how far it may jump.
 */
#include "swap/terminal_text.h"

std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // i must be below text.size(), since the lead is read before any length check.
    unsigned char lead = byte(i);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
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
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

std::string mask_control_bytes(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) out[i] = '?';
            ++i;
            continue;
        }
        std::size_t length = utf8_sequence_length(text, i);
        if (length == 0) {
            // A lone 0x9B becomes '?', while a stray 0xE9 stays and the walk moves on one byte.
            if (c <= 0x9F) out[i] = '?';  // a raw C1 control
            ++i;
            continue;
        }
        // C2 9B is well formed, yet it encodes a control.
        bool c1_control =
            length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c1_control) out[i] = out[i + 1] = '?';
        i += length;
    }
    return out;
}
