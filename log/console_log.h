// The console run's event log: the same CSV format as the GUI's log, with a fixed header, one
// "sample" row per run and one "shutdown" row when the process ends. Used from one thread only.
#pragma once

#include <cstdio>
#include <string>

struct ConsoleLog {
    FILE* stream = nullptr;
    std::string path;
};

extern ConsoleLog console_log;

// "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout"
extern const char* const console_log_header;

// Opens the log at path (or keeps the one already open there; another open one gets its
// shutdown row first) and appends a "sample" row. False with message set to the full error
// line when an existing file has another first line (left untouched) or cannot be opened.
bool console_log_sample(const std::string& path, std::string& message);

// Writes the "shutdown" row and closes the log if one is open. Runs at normal process exit.
void console_log_shutdown();
