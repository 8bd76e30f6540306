// Walking the text of a small kernel file line by line, for the parsers that take it whole.
#pragma once

#include <cstddef>
#include <string_view>

// Calls on_line(line) for each line of text, without its '\n', until it returns false; a last
// line without a '\n' counts too.
template <typename OnLine>
void for_each_line(std::string_view text, OnLine&& on_line) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!on_line(line) || end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}
