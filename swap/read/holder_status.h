// The two status fields the user and name views need beyond what the scan keeps: the real
// uid and the whole process name.
#pragma once

#include <string>
#include <string_view>

struct HolderStatus {
    long uid = -1;  // the first number of "Uid:", 0 to 4294967295; -1 without one
    bool named = false;
    std::string name;  // all of "Name:" after its tab, blanks and all, without the newline
};

// Reads a whole /proc/<pid>/status text; the first line of each key that parses wins.
HolderStatus parse_holder_status(std::string_view text);
