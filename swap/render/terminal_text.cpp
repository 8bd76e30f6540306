/*
 * Masks text for a terminal by calling display_text with two rules switched on.
 */
#include "swap/render/terminal_text.h"

std::string mask_control_bytes(std::string_view text) {
    DisplayTextRules terminal;
    terminal.keep_stray_high_bytes = true;
    terminal.mask_bidi_controls = true;
    return display_text(text, terminal);
}
