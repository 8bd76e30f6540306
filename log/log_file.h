// The file under both CSV log writers: opened once read-write, its first line checked through
// that same descriptor, and every row appended whole or not at all.
#pragma once

#include <string>

#include "log/csv_header.h"

enum class LogOpen { ok, different_header, not_regular, cannot_open };

struct LogFile {
    int fd = -1;
    // What must go before the next row: the header (and its newline) while it has not been
    // written, or a newline when the file ended without one.
    std::string pending;
    // The advisory lock taken before the first line was checked: held until the first write,
    // so that writers starting together on a new file give it one header.
    bool locked = false;
};

// Refuses a symlink another user planted in a sticky world-writable directory, creates the
// directories on the way, and opens path for appending without blocking (a FIFO cannot hang
// us). The first line is read as rule says. ok: log is open and locked. different_header:
// detail is the file's first line. not_regular: a FIFO, device or directory. cannot_open:
// detail is why (the system's text, or the link).
LogOpen open_log_file(const std::string& path, const std::string& header, HeaderLine rule,
                      LogFile& log, std::string& detail);

// What both writers say of a file that open_log_file refused as different_header or
// not_regular (detail as it gave it).
std::string log_refusal(LogOpen result, const std::string& path, const std::string& header,
                        const std::string& detail);

// Appends log.pending + row in one write, then lets other writers in (the lock goes after the
// first write, whether it went out or not). When the write falls short or fails, the file is
// cut back to where it began, pending is kept for the next try, and error says why.
bool append_log_row(LogFile& log, const std::string& row, std::string& error);
