/*
 * Walks the path from left to right, growing a prefix by one component at a time and running lstat
 * on it. Each prefix that is a symbolic link goes to link_allowed, together with the directory
 * holding it. The first refused link ends the walk, as does the first prefix that lstat cannot
 * read.
 */
#include "sys/link_guard.h"

#include <sys/stat.h>
#include <unistd.h>

// The directory that holds the component ending at end: "/" for a top-level name, "." for a
// relative first component.
static std::string directory_of(const std::string& path, std::size_t end) {
    // The search starts one character before end, on the slash in front of the component: for
    // "/tmp/x" with end 5 it finds index 4 and gives "/tmp".
    std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

static bool link_allowed(const std::string& link, const struct stat& link_st,
                         const std::string& dir, std::string& error) {
    struct stat dir_st;
    if (stat(dir.c_str(), &dir_st) != 0) return true;  // the open that follows will fail anyway
    bool shared = (dir_st.st_mode & S_ISVTX) && (dir_st.st_mode & S_IWOTH);
    if (!shared || link_st.st_uid == geteuid() || link_st.st_uid == dir_st.st_uid) return true;
    error = "not following symlink " + link + " (owned by uid " + std::to_string(link_st.st_uid) +
            " in sticky world-writable directory " + dir + ")";
    return false;
}

bool links_safe_to_follow(const std::string& path, std::string& error, bool* is_link) {
    if (is_link) *is_link = false;
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        if (end > pos) {
            std::string prefix = path.substr(0, end);
            struct stat st;
            if (lstat(prefix.c_str(), &st) != 0) return true;  // nothing further exists yet
            if (S_ISLNK(st.st_mode)) {
                if (!link_allowed(prefix, st, directory_of(path, pos), error)) return false;
                if (is_link && end == path.size()) *is_link = true;
            }
        }
        pos = end + 1;
    }
    return true;
}
