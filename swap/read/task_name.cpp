/*
 * Undoes the two escapes in one pass from the left.
 */
#include "swap/read/task_name.h"

std::string unescape_task_name(std::string_view text) {
    std::string name;
    name.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '\\' && (next == '\\' || next == 'n')) {
            name += next == 'n' ? '\n' : '\\';
            // Skips the escape's second byte, so an escaped backslash followed by n stays a
            // backslash and an n.
            ++i;
        } else {
            name += text[i];
        }
    }
    return name;
}
