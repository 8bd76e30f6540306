// The first-line check of the CSV logs on arbitrary file starts, against the line a real
// fgets with a 4096-byte buffer reads from the same bytes (the console cutting it at its
// first carriage return); then both log writers on a file of
// that content: a file whose first line is not their header is refused and left byte for
// byte as it was, an accepted one keeps every byte, gains a newline if it ended without one,
// and then only whole rows of the header's width.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_file.h"
#include "log/console_log.h"
#include "log/csv_header.h"
#include "log/csv_log.h"

namespace {

const std::vector<std::string> columns = {"mem_available_kb", "mem_free_kb", "swap_free_kb"};
const std::string gui_header = "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb";

// The first line of the file at path as fgets reads it, as a C string, without its newline
// and the carriage returns before it. False for an empty file.
bool fgets_first_line(const std::string& path, std::string& line) {
    FILE* f = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(f != nullptr);
    char buffer[4096];
    bool got = std::fgets(buffer, sizeof buffer, f) != nullptr;
    std::fclose(f);
    if (!got) return false;
    line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

size_t commas(const std::string& s) {
    return static_cast<size_t>(std::count(s.begin(), s.end(), ','));
}

// What a writer may have done to a file that held before and holds after now, having
// written rows rows.
void check_outcome(bool accepted, bool expected, const std::string& header,
                   const std::string& before, const std::string& after, size_t rows) {
    FUZZ_CHECK(accepted == expected);
    if (!accepted) {
        FUZZ_CHECK(after == before);
        return;
    }
    FUZZ_CHECK(after.compare(0, before.size(), before) == 0);
    std::string added = after.substr(before.size());
    if (!before.empty() && before.back() != '\n') {
        FUZZ_CHECK(!added.empty() && added[0] == '\n');
        added.erase(0, 1);
    }
    if (before.empty()) {
        FUZZ_CHECK(added.compare(0, header.size() + 1, header + "\n") == 0);
        added.erase(0, header.size() + 1);
    }
    size_t lines = 0;
    for (size_t start = 0; start < added.size(); ++lines) {
        size_t end = added.find('\n', start);
        FUZZ_CHECK(end != std::string::npos);
        std::string row = added.substr(start, end - start);
        FUZZ_CHECK(commas(row) == commas(header) && row.find('\0') == std::string::npos);
        start = end + 1;
    }
    FUZZ_CHECK(lines == rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = scratch_path("csv-log");
    FuzzInput in(data, size);
    uint8_t choice = in.byte();
    std::string content = in.rest();
    // Start most files with a header so the search spends its time on what follows it.
    const std::string& given = (choice & 2) ? std::string(console_log_header) : gui_header;
    if (choice & 1) content = given + content;
    if (!write_scratch(path, content)) return 0;

    std::string model_line;
    bool has_line = fgets_first_line(path, model_line);
    // The console compares only what comes before the line's first carriage return.
    const std::string console_line = model_line.substr(0, model_line.find('\r'));
    for (const std::string& header : {gui_header, std::string(console_log_header)}) {
        for (HeaderLine rule : {HeaderLine::trim_line_end, HeaderLine::cut_at_first_break}) {
            const std::string& want = rule == HeaderLine::trim_line_end ? model_line : console_line;
            std::string line;
            CsvHeader got = check_csv_header(content, header, rule, line);
            FUZZ_CHECK(has_line == (got != CsvHeader::missing));
            if (!has_line) continue;
            FUZZ_CHECK(line == want);
            FUZZ_CHECK((got == CsvHeader::same) == (want == header));
        }
    }
    bool gui_fits = !has_line || model_line == gui_header;
    bool console_fits = !has_line || console_line == console_log_header;

    bool accepted = false;
    {
        std::string error;
        CsvLog log;  // its end writes the shutdown row and closes the file
        accepted = log.open(path, "pagelore", columns, error);
        FUZZ_CHECK(accepted == error.empty());
        if (accepted) log.write_row({"1", "2", "3"}, "sample");
    }
    check_outcome(accepted, gui_fits, gui_header, content, read_scratch(path), 2);

    if (!write_scratch(path, content)) return 0;
    std::string message;
    accepted = console_log_sample(path, message);
    FUZZ_CHECK(accepted == message.empty());
    FUZZ_CHECK(console_log_finish(message) || !accepted);
    check_outcome(accepted, console_fits, console_log_header, content, read_scratch(path), 2);
    return 0;
}
