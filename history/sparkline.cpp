/*
 * Reduces the slots to one maximum per group, then scales each maximum against the largest of them
 * to pick one of eight glyphs; the locale check is separate, and its answer reaches the drawing
 * only if a caller passes it as utf8.
 */
#include "history/sparkline.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

const char* const blocks[8] = {"\u2581", "\u2582", "\u2583", "\u2584",
                               "\u2585", "\u2586", "\u2587", "\u2588"};
const char ramp[9] = "_.-:=+*#";

}  // namespace

std::string sparkline(const std::vector<long>& slots, int merge, bool utf8) {
    std::vector<long> merged;
    // merge must be at least 1, since the loop advances by it; a shorter last group still gets its
    // character.
    for (std::size_t i = 0; i < slots.size(); i += static_cast<std::size_t>(merge)) {
        long most = -1;
        for (std::size_t j = i; j < std::min(slots.size(), i + merge); ++j)
            most = std::max(most, slots[j]);
        merged.push_back(most);
    }
    const long peak = merged.empty() ? 0 : *std::max_element(merged.begin(), merged.end());
    std::string line;
    for (long kb : merged) {
        if (kb < 0) {
            line += ' ';
            continue;
        }
        // Rounds down, so only the peak reaches level 7: with a peak of 200, 100 gives 700 / 200 =
        // 3. A row of zeros stays at level 0 instead of dividing by zero.
        const int level = peak > 0 ? static_cast<int>(static_cast<long long>(kb) * 7 / peak) : 0;
        line += utf8 ? blocks[level] : std::string(1, ramp[level]);
    }
    return line;
}

bool locale_is_utf8() {
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        locale = std::getenv(name);
        // A variable set to the empty string counts as unset, so the next one is tried.
        if (locale && locale[0] != '\0') break;
        locale = nullptr;
    }
    if (!locale) return false;
    std::string lower(locale);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}
