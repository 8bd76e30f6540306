// The GUI's CSV event log: a self-describing, append-only file shared by the sampler
// thread and the main thread's exit.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "log/log_file.h"

struct CsvLog {
    FILE* file = nullptr;
    std::string app;
    std::vector<std::string> columns;
    bool closed = true;
    std::string path;
    LogFile tail;          // file's descriptor, what is owed before the next row, the first lock
    bool failing = false;  // the last write failed (and was reported)

    // Refuses an existing file whose first line is another header, a FIFO or device, a file
    // it cannot read and write, and a symlink another user planted in a sticky directory;
    // writes the header to a new or empty file. False with error set when the file cannot be
    // used. A header that cannot be written is reported on stderr and tried again later.
    bool open(const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& error);
    // One timestamped row, in one write; values beyond the columns are ignored, missing ones
    // empty. Does nothing when not open. A row that does not fit is cut back off the file and
    // reported on stderr ("error: cannot write logging file ..."), once until a row succeeds
    // again. The caller holds log_mutex.
    void write_row(const std::vector<std::string>& values, const std::string& event);
    ~CsvLog();
};

extern CsvLog gui_log;
// Never destroyed: the detached sampler thread may still take it while the process exits.
extern std::mutex& log_mutex;

// Appends the "shutdown" row and closes gui_log, once; takes log_mutex itself.
void write_shutdown_row();
