// What the harnesses of the host's swap files share: the plain models read a text as lines
// split at '\n' and a line as fields split at C-locale white space, with the standard
// library's own tools rather than the parsers'.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> model_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> model_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (in >> field) fields.push_back(field);
    return fields;
}

// A field that strtol reads whole (saturating as strtol does).
inline bool model_whole_number(const std::string& field, long& value) {
    if (field.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(field.c_str(), &end, 10);
    return end == field.c_str() + field.size() && end != field.c_str();
}

// Plain decimal digits, at least one, that fit 64 bits unsigned: how the kernel writes a counter.
inline bool model_counter(const std::string& text, unsigned long long& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned __int128 value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > ~0ULL) return false;
    }
    out = static_cast<unsigned long long>(value);
    return true;
}
