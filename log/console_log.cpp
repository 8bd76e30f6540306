#include "log/console_log.h"

#include <cstdlib>
#include <cstring>

#include "sys/make_parent_dirs.h"
#include "sys/utc_time.h"

ConsoleLog console_log;
const char* const console_log_header =
    "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout";
static bool exit_hook_registered = false;

static void write_event(const char* event) {
    std::fprintf(console_log.stream, "%s,pagelore,%s,,,,\n", utc_timestamp_now().c_str(), event);
    std::fflush(console_log.stream);
}

// Reads the first line of an existing file. False when the file is missing or empty.
static bool read_first_line(const std::string& path, std::string& line) {
    FILE* existing = std::fopen(path.c_str(), "r");
    if (!existing) return false;
    char first[4096];
    bool got = std::fgets(first, sizeof first, existing) != nullptr;
    std::fclose(existing);
    if (got) line.assign(first, std::strcspn(first, "\r\n"));
    return got;
}

bool console_log_sample(const std::string& path, std::string& message) {
    make_parent_dirs(path);
    std::string first;
    bool has_header = read_first_line(path, first);
    if (has_header && first != console_log_header) {
        message = "pagelore: error: logging file " + path + " exists with different header '" +
                  first + "', expected '" + console_log_header + "'; refusing to append/truncate";
        return false;
    }
    if (console_log.stream && console_log.path != path) console_log_shutdown();
    if (!console_log.stream) {
        console_log.stream = std::fopen(path.c_str(), "a");
        if (!console_log.stream) {
            message = "pagelore: error: cannot open logging file " + path;
            return false;
        }
        console_log.path = path;
        if (!has_header) {
            std::fprintf(console_log.stream, "%s\n", console_log_header);
            std::fflush(console_log.stream);
        }
        if (!exit_hook_registered) exit_hook_registered = std::atexit(console_log_shutdown) == 0;
    }
    write_event("sample");
    return true;
}

void console_log_shutdown() {
    if (!console_log.stream) return;
    write_event("shutdown");
    std::fclose(console_log.stream);
    console_log.stream = nullptr;
    console_log.path.clear();
}
