// Both CSV log writers on an existing file of arbitrary content: a file whose first line is
// not their header is refused and left byte for byte as it was; an accepted one keeps every
// byte it had and only grows by whole rows.
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_file.h"
#include "log/console_log.h"
#include "log/csv_log.h"

namespace {

const std::vector<std::string> columns = {"mem_available_kb", "mem_free_kb", "swap_free_kb"};
const std::string gui_header = "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb";

// What a writer may do to a file that held `before` and holds `after` now.
void check_outcome(bool accepted, const std::string& header, const std::string& before,
                   const std::string& after) {
    std::string first = before.substr(0, before.find('\n'));
    std::string c_first = first.substr(0, first.find('\0'));
    if (first == header || first == header + "\r") FUZZ_CHECK(accepted);
    if (!accepted) {
        FUZZ_CHECK(after == before);
        return;
    }
    // Accepted: an empty file, or one whose first line is the header up to line-end bytes.
    if (!before.empty()) {
        FUZZ_CHECK(c_first.compare(0, header.size(), header) == 0);
        FUZZ_CHECK(c_first.size() == header.size() || c_first[header.size()] == '\r');
    }
    FUZZ_CHECK(after.size() > before.size());
    FUZZ_CHECK(after.compare(0, before.size(), before) == 0);
    if (before.empty()) FUZZ_CHECK(after.compare(0, header.size() + 1, header + "\n") == 0);
    FUZZ_CHECK(after.back() == '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = scratch_path("csv-log");
    FuzzInput in(data, size);
    uint8_t choice = in.byte();
    std::string content = in.rest();
    // Start most files with a header so the search spends its time on what follows it.
    const std::string& header = (choice & 2) ? std::string(console_log_header) : gui_header;
    if (choice & 1) content = header + content;

    if (!write_scratch(path, content)) return 0;
    bool accepted = false;
    {
        std::string error;
        CsvLog log;  // its end writes the shutdown row and closes the file
        accepted = log.open(path, "pagelore", columns, error);
        FUZZ_CHECK(accepted == error.empty());
        if (accepted) log.write_row({"1", "2", "3"}, "sample");
    }
    check_outcome(accepted, gui_header, content, read_scratch(path));

    if (!write_scratch(path, content)) return 0;
    std::string message;
    accepted = console_log_sample(path, message);
    FUZZ_CHECK(accepted == message.empty());
    console_log_shutdown();
    check_outcome(accepted, console_log_header, content, read_scratch(path));
    return 0;
}
