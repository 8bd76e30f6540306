// The one prefix test of the program.
#pragma once

#include <string_view>

// Does text begin with prefix (an empty prefix always matches)?
inline bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
