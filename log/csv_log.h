// The GUI's CSV event log: a self-describing, append-only file shared by the sampler
// thread and the main thread's exit.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct CsvLog {
    FILE* file = nullptr;
    std::string app;
    std::vector<std::string> columns;
    bool closed = true;

    // Refuses an existing file whose first line is another header; writes the header to a
    // new or empty file. False with error set when the file cannot be used.
    bool open(const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& error);
    // One timestamped row; values beyond the columns are ignored, missing ones empty.
    // Does nothing when not open. The caller holds log_mutex.
    void write_row(const std::vector<std::string>& values, const std::string& event);
    ~CsvLog();
};

extern CsvLog gui_log;
// Never destroyed: the detached sampler thread may still take it while the process exits.
extern std::mutex& log_mutex;

// Appends the "shutdown" row and closes gui_log, once; takes log_mutex itself.
void write_shutdown_row();
