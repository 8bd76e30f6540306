/*
 * Maps grouping keys to words and back; the way back tries each key's word, so the spellings stand
 * in one switch.
 */
#include "swap/model/group_key.h"

const char* group_key_word(GroupKey key) {
    switch (key) {
    case GroupKey::cgroup:
        return "cgroup";
    case GroupKey::user:
        return "user";
    case GroupKey::name:
        return "name";
    case GroupKey::process:
        break;
    }
    return "process";
}

bool group_key_from_word(std::string_view word, GroupKey& key) {
    for (GroupKey k : {GroupKey::process, GroupKey::cgroup, GroupKey::user, GroupKey::name})
        if (word == group_key_word(k)) {
            key = k;
            return true;
        }
    // An unknown word leaves key as it was.
    return false;
}
