// The first-line check both CSV log writers make before they append to an existing file.
#pragma once

#include <string>
#include <string_view>

enum class CsvHeader { missing, same, different };

// first_bytes: the start of the file (any length; only its first line matters). The first
// line is read as fgets would with a 4096-byte buffer: up to the first newline (or NUL), at
// most 4095 bytes, then any carriage returns at its end are dropped. An empty file has no
// header; otherwise the line must equal expected. first_line receives that line.
CsvHeader check_csv_header(std::string_view first_bytes, std::string_view expected,
                           std::string& first_line);
