/*
 * Scans text files line by line with stdio calls alone, giving defaults or -1 when a file cannot
 * be opened.
 */
#include "tests/swap/fgets_reference.h"

#include <cstdio>
#include <cstring>

SwapEntry reference_status(const std::string& path) {
    SwapEntry entry;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return entry;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        // %255s stops at a blank, so "Name: Web Content" yields "Web".
        if (std::strncmp(line, "Name:", 5) == 0)
            std::sscanf(line, "Name: %255s", entry.name);
        else if (std::strncmp(line, "VmSwap:", 7) == 0)
            std::sscanf(line, "VmSwap: %ld", &entry.swap_kb);
    }
    std::fclose(f);
    return entry;
}

long reference_lookup(const std::string& path, int pid, long long start) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    char line[512];
    long result = -1;
    while (std::fgets(line, sizeof line, f)) {
        int p;
        long kb;
        long long line_start = -1;
        // Two numbers are enough: a line without the third keeps line_start at -1 and matches
        // whatever start is asked. The first line with this pid decides, even when its start
        // differs.
        if (std::sscanf(line, "%d %ld %lld", &p, &kb, &line_start) >= 2 && p == pid) {
            bool other = start >= 0 && line_start >= 0 && line_start != start;
            result = other ? -1 : kb;
            break;
        }
    }
    std::fclose(f);
    return result;
}
