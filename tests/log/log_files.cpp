#include "tests/log/log_files.h"

#include <regex>

std::string with_timestamps_masked(const std::string& content) {
    static const std::regex stamp("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
    std::string out;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        std::string line = content.substr(start, end - start);
        out += std::regex_replace(line, stamp, "T", std::regex_constants::format_first_only);
        start = end;
    }
    return out;
}
