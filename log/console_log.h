// The console run's event log: the same CSV format as the GUI's log, with a fixed header, one
// "sample" row per run and one "shutdown" row when the process ends. Used from one thread only.
#pragma once

#include <cstdio>
#include <string>

#include "log/log_file.h"

struct ConsoleLog {
    FILE* stream = nullptr;
    std::string path;
    LogFile file;  // stream's descriptor, what is owed before the next row, the first lock
};

extern ConsoleLog console_log;

// "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout"
extern const char* const console_log_header;

// Opens the log at path (or keeps the one already open there; another open one gets its
// shutdown row first) and appends a "sample" row, whole or not at all. False with message set
// to the full error line when an existing file has another first line (left untouched), is
// not a regular file, cannot be opened, or the row cannot be written (the log stays open and
// the header, if owed, goes with the next row).
bool console_log_sample(const std::string& path, std::string& message);

// Writes the "shutdown" row and closes the log if one is open. False with message set when
// the row could not be written (the log is closed all the same).
bool console_log_finish(std::string& message);

// console_log_finish at normal process exit; a failure is said on stderr.
void console_log_shutdown();
