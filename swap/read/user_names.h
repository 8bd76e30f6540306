// The password database's names of uids, each looked up once per run.
#pragma once

#include <string>
#include <unordered_map>

struct UserNames {
    std::unordered_map<long, std::string> known;
    // The name of uid, else its digits.
    const std::string& of(long uid);
};
