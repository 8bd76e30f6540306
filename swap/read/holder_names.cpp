/*
 * Builds the names for the shown rows in two stages: read_group_keys fetches the name keys, then
 * each is unescaped and cut to the limit. The first word held in the entry replaces a
 * vanished_key.
 */
#include "swap/read/holder_names.h"

#include <cstring>

#include "swap/read/task_name.h"

std::vector<std::string> read_holder_names(const std::vector<SwapEntry>& entries,
                                           const HostRoots& roots) {
    std::vector<std::string> names = read_group_keys(entries, GroupKey::name, roots, false);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const SwapEntry& e = entries[i];
        // The escapes are undone before the cut, which then falls on the name's own bytes.
        std::string whole = names[i] == vanished_key
                                ? unescape_task_name({e.name, strnlen(e.name, sizeof e.name)})
                                : unescape_task_name(names[i]);
        // The cut counts bytes, so it can split a multibyte character.
        if (whole.size() > holder_name_max) whole.resize(holder_name_max);
        names[i] = std::move(whole);
    }
    return names;
}
