// The status-file parser against a plain model: the text cut the way fgets with a 512-byte
// buffer returns it, each piece read as a C string with strtol for the number.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "swap/read/holder_status.h"
#include "swap/read/status_parse.h"

namespace {

struct ModelEntry {
    std::string name;
    long swap_kb = 0;
};

// strchr also finds the NUL that ends its set, so '\0' needs its own test to count as no blank.
bool is_space(char c) { return std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0'; }

void model_piece(const std::string& piece, ModelEntry& entry) {
    std::string line = piece.substr(0, piece.find('\0'));  // what sscanf sees
    if (line.compare(0, 5, "Name:") == 0) {
        size_t i = 5;
        while (i < line.size() && is_space(line[i])) ++i;
        std::string word;
        while (i < line.size() && !is_space(line[i]) && word.size() < 255) word += line[i++];
        // A "Name:" line without a word keeps the earlier name; otherwise the last such line wins.
        if (!word.empty()) entry.name = word;
    } else if (line.compare(0, 7, "VmSwap:") == 0) {
        const char* start = line.c_str() + 7;
        char* end = nullptr;
        long value = std::strtol(start, &end, 10);
        // When no number follows, end equals start and the earlier value is kept; a negative
        // number is taken as it is.
        if (end != start) entry.swap_kb = value;
    }
}

ModelEntry model_status(const std::string& text) {
    ModelEntry entry;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length = 0;
        // fgets keeps one of its 512 bytes for the NUL. A 600-byte line gives pieces of 511 and 89
        // bytes, and the second is matched against the prefixes as if it began a line.
        while (pos + length < text.size() && length < 511) {
            ++length;
            if (text[pos + length - 1] == '\n') break;
        }
        model_piece(text.substr(pos, length), entry);
        pos += length;
    }
    return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    SwapEntry entry;
    parse_status_text(text, entry);
    ModelEntry expected = model_status(text);

    FUZZ_CHECK(std::memchr(entry.name, '\0', sizeof entry.name) != nullptr);
    FUZZ_CHECK(expected.name == entry.name);
    FUZZ_CHECK(expected.swap_kb == entry.swap_kb);
    FUZZ_CHECK(entry.pid == 0 && entry.prev_kb == -2);

    // What the scan keeps beyond them is what a whole-text read gives, wherever every line fits
    // one piece; a longer Name: line is marked cut, never kept in part.
    SwapEntry kept;
    StatusExtras extras;
    apply_status_pieces(text.data(), text.size(), true, kept, &extras);
    FUZZ_CHECK(extras.name_size <= sizeof extras.name);
    bool fits = true;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        std::size_t length = end == std::string::npos ? text.size() - at + 1 : end - at + 1;
        fits = fits && length <= line_piece_max;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    if (fits) {
        HolderStatus status = parse_holder_status(text);
        FUZZ_CHECK(extras.uid == status.uid);
        FUZZ_CHECK((extras.name_kept == NameKept::whole) == status.named);
        if (status.named) FUZZ_CHECK(std::string(extras.name, extras.name_size) == status.name);
    }
    return 0;
}
