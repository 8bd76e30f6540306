#include "tests/swap/fgets_reference.h"

#include <cstdio>
#include <cstring>

SwapEntry reference_status(const std::string& path) {
    SwapEntry entry;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return entry;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "Name:", 5) == 0)
            std::sscanf(line, "Name: %255s", entry.name);
        else if (std::strncmp(line, "VmSwap:", 7) == 0)
            std::sscanf(line, "VmSwap: %ld", &entry.swap_kb);
    }
    std::fclose(f);
    return entry;
}

long reference_lookup(const std::string& path, int pid) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    char line[512];
    long result = -1;
    while (std::fgets(line, sizeof line, f)) {
        int p;
        long kb;
        if (std::sscanf(line, "%d %ld", &p, &kb) == 2 && p == pid) {
            result = kb;
            break;
        }
    }
    std::fclose(f);
    return result;
}
