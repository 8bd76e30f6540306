// Text from outside the program (process names, report lines, messages) made safe to show:
// every byte that the place it goes to would act on, or could not show, becomes '?'. One
// sanitiser serves the terminal report, the metrics labels and the GUI; what they differ in
// is a DisplayTextRules each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Length of the well-formed UTF-8 sequence starting at text[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 if there is none.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);

// C0 controls, DEL, raw C1 bytes (0x80-0x9f outside a well-formed sequence) and both bytes of
// a UTF-8 encoded C1 control (C2 80 .. C2 9F) always become '?', one for one.
struct DisplayTextRules {
    bool keep_tabs_and_newlines = false;
    // Well-formed UTF-8 passes as it is; false: each byte of it becomes '?'.
    bool keep_utf8 = true;
    // Bytes A0..FF outside a well-formed sequence pass as they are (a terminal shows them as
    // it likes); false: they become '?', so that the text stays valid UTF-8.
    bool keep_stray_high_bytes = false;
    // The Unicode bidirectional embeddings, overrides and isolates (U+202A..U+202E and
    // U+2066..U+2069) become one '?' each: a terminal would lay out the rest of the line
    // backwards from one of them.
    bool mask_bidi_controls = false;
    // "ESC [" up to and including the next letter (or the end) is left out.
    bool drop_escape_sequences = false;
    // The trend arrows U+25B2 and U+25BC become '^' and 'v'.
    bool ascii_arrows = false;
    // Only the first max_bytes bytes of the text are shown; with whole_characters a UTF-8
    // character that the cut would split is left out whole.
    std::size_t max_bytes = SIZE_MAX;
    bool whole_characters = false;
};

std::string display_text(std::string_view text, const DisplayTextRules& rules);
