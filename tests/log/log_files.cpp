/*
 * Masks the clock in CSV text line by line, and catches a child's stderr in a temporary file.
 */
#include "tests/log/log_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <regex>

std::string with_timestamps_masked(const std::string& content) {
    static const std::regex stamp("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
    std::string out;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        // Takes the newline into the line, so it is copied through. A last line without one runs
        // to the end of the content and stays without.
        end = end == std::string::npos ? content.size() : end + 1;
        std::string line = content.substr(start, end - start);
        out += std::regex_replace(line, stamp, "T", std::regex_constants::format_first_only);
        start = end;
    }
    return out;
}

std::string stderr_of_child(const std::function<int()>& body, int& status) {
    TempDir tmp;
    std::string path = tmp / "stderr";
    status = run_in_child([&] {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Status 99 tells a failed redirection from the body's own codes.
        if (fd < 0 || dup2(fd, 2) < 0) return 99;
        return body();
    });
    return read_text_file(path);
}
