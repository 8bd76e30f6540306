// The GUI's event log. Both writers of our CSV format share its rules: the first line names
// the columns, a file with another first line is refused untouched, every row is flushed.
#include "log/csv_log.h"

#include <cerrno>
#include <cstring>

#include "sys/make_parent_dirs.h"
#include "sys/utc_time.h"

std::mutex& log_mutex = *new std::mutex;
CsvLog gui_log;

static std::string expected_header(const std::vector<std::string>& columns) {
    std::string header = "timestamp,app,event";
    for (const std::string& c : columns) header += "," + c;
    return header;
}

bool CsvLog::open(const std::string& path, const std::string& app_name,
                  const std::vector<std::string>& column_names, std::string& error) {
    app = app_name;
    columns = column_names;
    make_parent_dirs(path);
    std::string header = expected_header(columns);

    bool has_header = false;
    if (FILE* existing = std::fopen(path.c_str(), "r")) {
        char first[4096];
        if (std::fgets(first, sizeof first, existing)) {
            std::size_t n = std::strlen(first);
            while (n > 0 && (first[n - 1] == '\r' || first[n - 1] == '\n')) --n;
            first[n] = '\0';
            if (header != first) {
                error = "logging file " + path + " exists with different header '" + first +
                        "', expected '" + header + "'; refusing to append/truncate";
                std::fclose(existing);
                return false;
            }
            has_header = true;
        }
        std::fclose(existing);
    }

    file = std::fopen(path.c_str(), "a");
    if (!file) {
        error = "cannot open logging file " + path + ": " + std::strerror(errno);
        return false;
    }
    closed = false;
    if (!has_header) {
        std::fprintf(file, "%s\n", header.c_str());
        std::fflush(file);
    }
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
    std::fwrite(row.data(), 1, row.size(), file);
    std::fflush(file);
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
