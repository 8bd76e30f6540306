/*
 * Cuts the first line out of a file's opening bytes and compares it exactly with the expected
 * header.
 */
#include "log/csv_header.h"

CsvHeader check_csv_header(std::string_view first_bytes, std::string_view expected, HeaderLine rule,
                           std::string& first_line) {
    first_line.clear();
    if (first_bytes.empty()) return CsvHeader::missing;
    std::string_view line = first_bytes.substr(0, 4095);
    if (rule == HeaderLine::cut_at_first_break) {
        // The explicit length keeps the NUL in the set; without a break, npos keeps the whole
        // line.
        line = line.substr(0, line.find_first_of(std::string_view("\r\n\0", 3)));
    } else {
        line = line.substr(0, line.find_first_of(std::string_view("\n\0", 2)));
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    first_line.assign(line);
    // A file starting with "\n" yields an empty line: different from any non-empty header, not
    // missing.
    return line == expected ? CsvHeader::same : CsvHeader::different;
}
