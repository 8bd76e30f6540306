// What a grouped view groups the holders by.
#pragma once

#include <string>
#include <string_view>

enum class GroupKey { process, cgroup, user, name };

// "process", "cgroup", "user" or "name".
const char* group_key_word(GroupKey key);

// The key that word names; false for any other word.
bool group_key_from_word(std::string_view word, GroupKey& key);

// The keys as a message lists them.
inline constexpr const char* group_key_words = "cgroup, user, name or process";

// The key of a process that was gone before its key could be read: a NUL byte, which no
// name, user or cgroup path holds, so that a process really named "?" keeps a row of its own.
// The text shows it as '?', like any control byte; JSON as null.
inline const std::string vanished_key(1, '\0');
