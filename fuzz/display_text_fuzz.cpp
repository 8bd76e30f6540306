// What the GUI shows of a result: only printable ASCII, tabs and newlines come out, every
// printable byte outside an escape sequence or arrow survives in order, and the last line
// is a line of that text, at most 110 bytes.
#include <string>

#include "app/gui_actions.h"
#include "fuzz/fuzz_check.h"

namespace {

bool shown_as_is(unsigned char c) { return c == '\t' || c == '\n' || (c >= 32 && c <= 126); }
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The same rules written as a scan with states, to compare byte for byte.
std::string model_sanitize(const std::string& text) {
    std::string out;
    enum { Plain, EscapeStart, Escape } state = Plain;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (state == EscapeStart) {
            state = Escape;
            continue;  // the '['
        }
        if (state == Escape) {
            if (is_letter(c)) state = Plain;
            continue;
        }
        if (c == 27 && i + 1 < text.size() && text[i + 1] == '[') {
            state = EscapeStart;
            continue;
        }
        if (text.compare(i, 3, "\xE2\x96\xB2") == 0 || text.compare(i, 3, "\xE2\x96\xBC") == 0) {
            out += text[i + 2] == '\xB2' ? '^' : 'v';
            i += 2;
            continue;
        }
        out += shown_as_is(c) ? static_cast<char>(c) : '?';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string shown = sanitize_for_display(text);
    for (char c : shown) FUZZ_CHECK(shown_as_is(static_cast<unsigned char>(c)));
    FUZZ_CHECK(shown.size() <= text.size());
    FUZZ_CHECK(shown == model_sanitize(text));
    FUZZ_CHECK(sanitize_for_display(shown) == shown);

    std::string last = last_display_line(shown);
    FUZZ_CHECK(last.size() <= 110);
    FUZZ_CHECK(last.find('\n') == std::string::npos);
    FUZZ_CHECK(shown.find(last) != std::string::npos);
    FUZZ_CHECK(last.empty() == (shown.find_first_not_of('\n') == std::string::npos));
    return 0;
}
