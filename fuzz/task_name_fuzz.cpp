// Undoing the kernel's escaping of a process name, against the kernel's own rule (backslash as
// "\\", newline as "\n", every other byte as it is): any bytes taken as a name come back from
// their escaped form; any bytes taken as a status value lose one byte for each escape undone,
// and the kernel would write the result back as the same text wherever it could have written
// that text.
#include <string>

#include "fuzz/fuzz_check.h"
#include "swap/read/task_name.h"

namespace {

std::string kernel_escape(const std::string& name) {
    std::string text;
    for (char c : name) {
        if (c == '\\')
            text += "\\\\";
        else if (c == '\n')
            text += "\\n";
        else
            text += c;
    }
    return text;
}

// Whether text could be the kernel's: no bare newline, and, read from the left, each
// backslash begins "\\" or "\n"; and how many escapes there are.
bool only_escapes(const std::string& text, std::size_t& escapes) {
    escapes = 0;
    bool all = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') all = false;
        if (text[i] != '\\') continue;
        if (i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == 'n')) {
            ++escapes;
            ++i;
        } else {
            all = false;
        }
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(unescape_task_name(kernel_escape(bytes)) == bytes);

    const std::string name = unescape_task_name(bytes);
    std::size_t escapes = 0;
    const bool only = only_escapes(bytes, escapes);
    FUZZ_CHECK(name.size() == bytes.size() - escapes);
    if (only) FUZZ_CHECK(kernel_escape(name) == bytes);
    return 0;
}
