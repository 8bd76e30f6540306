// The first-line check both CSV log writers make before they append to an existing file.
#pragma once

#include <string>
#include <string_view>

enum class CsvHeader { missing, same, different };

// How a writer reads the first line before comparing it. The console cuts it at its first
// carriage return or newline, so anything after a carriage return is not compared; the GUI
// log drops the carriage returns at the end of the line only.
enum class HeaderLine { cut_at_first_break, trim_line_end };

// first_bytes: the start of the file (any length; only its first line matters). The first
// line is read as fgets would with a 4096-byte buffer: up to the first newline (or NUL), at
// most 4095 bytes, then cut or trimmed as rule says. An empty file has no header; otherwise
// the line must equal expected. first_line receives that line.
CsvHeader check_csv_header(std::string_view first_bytes, std::string_view expected, HeaderLine rule,
                           std::string& first_line);
