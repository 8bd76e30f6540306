// The file under both CSV log writers: opened once read-write, its first line checked through
// that same descriptor, and every row appended whole or not at all.
#pragma once

#include <string>

enum class LogOpen { ok, different_header, not_regular, cannot_open };

struct LogFile {
    int fd = -1;
    // What must go before the next row: the header (and its newline) while it has not been
    // written, or a newline when the file ended without one.
    std::string pending;
};

// Refuses a symlink another user planted in a sticky world-writable directory, creates the
// directories on the way, and opens path for appending without blocking (a FIFO cannot hang
// us). ok: log is open. different_header: detail is the file's first line. not_regular: a
// FIFO, device or directory. cannot_open: detail is why (the system's text, or the link).
LogOpen open_log_file(const std::string& path, const std::string& header, LogFile& log,
                      std::string& detail);

// What both writers say of a file that open_log_file refused as different_header or
// not_regular (detail as it gave it).
std::string log_refusal(LogOpen result, const std::string& path, const std::string& header,
                        const std::string& detail);

// Appends log.pending + row in one write. When the write falls short or fails, the file is
// cut back to where it began, pending is kept for the next try, and error says why.
bool append_log_row(LogFile& log, const std::string& row, std::string& error);
