#include "log/console_log.h"

#include <unistd.h>

#include <cstdlib>

#include "log/log_file.h"
#include "sys/utc_time.h"

ConsoleLog console_log;
const char* const console_log_header =
    "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout";
static bool exit_hook_registered = false;

// One row, whole or not at all (log_file.h); false with message set when it did not go out.
static bool write_event(const char* event, std::string& message) {
    std::string error;
    bool ok = append_log_row(console_log.file,
                             utc_timestamp_now() + ",pagelore," + event + ",,,,\n", error);
    if (!ok)
        message = "pagelore: error: cannot write logging file " + console_log.path + ": " + error;
    return ok;
}

// Opens path into opened; false with message set when it is refused or cannot be opened.
static bool open_console_log(const std::string& path, LogFile& opened, std::string& message) {
    std::string detail;
    LogOpen result =
        open_log_file(path, console_log_header, HeaderLine::cut_at_first_break, opened, detail);
    if (result == LogOpen::ok) return true;
    if (result == LogOpen::cannot_open) {
        message = "pagelore: error: cannot open logging file " + path;
        // The system's reasons stay unsaid as before; a refused link says why.
        if (detail.rfind("not following symlink", 0) == 0) message += ": " + detail;
    } else {
        message = "pagelore: error: " + log_refusal(result, path, console_log_header, detail);
    }
    return false;
}

bool console_log_sample(const std::string& path, std::string& message) {
    if (!console_log.stream || console_log.path != path) {
        // The new file is checked and opened first: a refusal leaves the open log open.
        LogFile opened;
        if (!open_console_log(path, opened, message)) return false;
        FILE* stream = fdopen(opened.fd, "a");
        if (!stream) {
            close(opened.fd);
            message = "pagelore: error: cannot open logging file " + path;
            return false;
        }
        if (console_log.stream && !console_log_finish(message)) {
            std::fclose(stream);  // the old log's last row failed: that is this run's error
            return false;
        }
        console_log.stream = stream;
        console_log.path = path;
        console_log.file = opened;  // the header goes out with the first row
        if (!exit_hook_registered) exit_hook_registered = std::atexit(console_log_shutdown) == 0;
    }
    return write_event("sample", message);
}

bool console_log_finish(std::string& message) {
    if (!console_log.stream) return true;
    bool ok = write_event("shutdown", message);
    std::fclose(console_log.stream);
    console_log.stream = nullptr;
    console_log.path.clear();
    console_log.file = LogFile();
    return ok;
}

void console_log_shutdown() {
    std::string message;
    if (!console_log_finish(message)) std::fprintf(stderr, "%s\n", message.c_str());
}
