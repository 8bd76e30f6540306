// One scratch file per process for harnesses whose parser reads from a path; removed at exit.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& scratch_path(const char* name) {
    static const std::string path = [name] {
        const char* dir = std::getenv("TMPDIR");
        std::string p = std::string(dir && *dir ? dir : "/tmp") + "/pagelore-fuzz-" + name + "-" +
                        std::to_string(getpid());
        return p;
    }();
    static const bool removed_at_exit = [] {
        return std::atexit([] { std::remove(path.c_str()); }) == 0;
    }();
    (void)removed_at_exit;
    return path;
}

// Replaces the file at path with exactly content.
inline bool write_scratch(const std::string& path, const std::string& content) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    return std::fclose(f) == 0 && ok;
}

inline std::string read_scratch(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}
