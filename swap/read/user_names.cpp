/*
 * Turns uids into names through getpwuid_r and keeps each result, the digits used as a fallback
 * included.
 */
#include "swap/read/user_names.h"

#include <pwd.h>

#include <cerrno>

namespace {

std::string user_name(long uid) {
    struct passwd entry;
    struct passwd* found = nullptr;
    std::string buffer(1024, '\0');
    for (;;) {
        int error = getpwuid_r(static_cast<uid_t>(uid), &entry, &buffer[0], buffer.size(), &found);
        // ERANGE means the record did not fit: the buffer doubles from 1 KiB and the tries end at
        // 1 MiB.
        if (error != ERANGE || buffer.size() >= (1u << 20)) break;
        buffer.resize(buffer.size() * 2);
    }
    if (found && found->pw_name) return found->pw_name;
    return std::to_string(uid);
}

}  // namespace

const std::string& UserNames::of(long uid) {
    auto it = known.find(uid);
    if (it == known.end()) it = known.emplace(uid, user_name(uid)).first;
    return it->second;
}
