/*
 * Makes directories from the left, since mkdir creates just one level: for "a/b/c" first "a", then
 * "a/b".
 */
#include "sys/make_parent_dirs.h"

#include <sys/stat.h>

static void make_dir(const std::string& prefix) {
    if (prefix.empty() || prefix == ".") return;
    mkdir(prefix.c_str(), 0755);
}

void make_parent_dirs(const std::string& path) {
    size_t last = path.rfind('/');
    if (last == std::string::npos) return;
    for (size_t i = 0; i < last; ++i)
        if (path[i] == '/') make_dir(path.substr(0, i));
    make_dir(path.substr(0, last));
}
