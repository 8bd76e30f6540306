// Process names are chosen by whoever starts the process; the report goes to a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Length of the well-formed UTF-8 sequence starting at text[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 if there is none.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);

// text with every byte that a terminal would act on shown as '?', one for one, as ps and top
// do: C0 controls, DEL, raw C1 bytes (0x80-0x9f outside a valid UTF-8 sequence) and both
// bytes of a UTF-8 encoded C1 control (C2 80 .. C2 9F). Printable UTF-8 stays as it is.
std::string mask_control_bytes(std::string_view text);
