// Process names are chosen by whoever starts the process; the report goes to a terminal.
#pragma once

#include <string>
#include <string_view>

#include "sys/display_text.h"

// text with every byte that a terminal would act on shown as '?', one for one, as ps and top
// do: C0 controls, DEL, raw C1 bytes (0x80-0x9f outside a valid UTF-8 sequence) and both
// bytes of a UTF-8 encoded C1 control (C2 80 .. C2 9F). A bidirectional override, embedding or
// isolate (U+202A..U+202E, U+2066..U+2069) becomes one '?' for the whole character, so that the
// rest of the row keeps its order. Other UTF-8 stays as it is, and so do other bytes that are
// not part of it.
std::string mask_control_bytes(std::string_view text);
