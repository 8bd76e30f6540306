// The GUI's event log. Both writers of our CSV format share its rules (log_file.h): the first
// line names the columns, a file with another first line is refused untouched, every row goes
// out whole in one write or not at all. A failed row is said once on stderr; the log stays
// open and the next row tries again, the header or a missing newline going first.
#include "log/csv_log.h"

#include <unistd.h>

#include "log/log_file.h"
#include "sys/utc_time.h"

std::mutex& log_mutex = *new std::mutex;
CsvLog gui_log;

static std::string expected_header(const std::vector<std::string>& columns) {
    std::string header = "timestamp,app,event";
    for (const std::string& c : columns) header += "," + c;
    return header;
}

// Writes pending + row; false (after saying so, once per run of failures) when it did not go out.
static bool append(CsvLog& log, const std::string& row) {
    std::string error;
    bool ok = append_log_row(log.tail, row, error);
    if (!ok && !log.failing)
        std::fprintf(stderr, "error: cannot write logging file %s: %s\n", log.path.c_str(),
                     error.c_str());
    log.failing = !ok;
    return ok;
}

bool CsvLog::open(const std::string& path_name, const std::string& app_name,
                  const std::vector<std::string>& column_names, std::string& error) {
    app = app_name;
    columns = column_names;
    std::string header = expected_header(columns);
    LogFile opened;
    std::string detail;
    LogOpen result = open_log_file(path_name, header, HeaderLine::trim_line_end, opened, detail);
    if (result != LogOpen::ok) {
        error = result == LogOpen::cannot_open
                    ? "cannot open logging file " + path_name + ": " + detail
                    : log_refusal(result, path_name, header, detail);
        return false;
    }
    file = fdopen(opened.fd, "a");
    if (!file) {
        close(opened.fd);
        error = "cannot open logging file " + path_name + ": out of memory";
        return false;
    }
    path = path_name;
    tail = opened;
    failing = false;
    closed = false;
    // A new file shows its header at once; a file that lacks its last newline gets it with
    // the first row instead.
    if (tail.pending != "\n") append(*this, "");
    return true;
}

void CsvLog::write_row(const std::vector<std::string>& values, const std::string& event) {
    if (!file) return;
    std::string row = utc_timestamp_now() + "," + app + "," + event;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        row += ",";
        if (i < values.size()) row += values[i];
    }
    row += "\n";
    append(*this, row);
}

// Caller holds log_mutex, or is the destructor at the very end of the process.
static void finish(CsvLog& log) {
    if (!log.file || log.closed) return;
    log.write_row({}, "shutdown");
    std::fclose(log.file);
    log.file = nullptr;
    log.closed = true;
}

void write_shutdown_row() {
    std::lock_guard<std::mutex> lock(log_mutex);
    finish(gui_log);
}

// Normally write_shutdown_row has run at exit already; this only catches a run that missed it.
CsvLog::~CsvLog() { finish(*this); }
