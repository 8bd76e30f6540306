#include "sys/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sys/fd_io.h"

static bool ours_to_replace(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return true;  // not there yet
    return S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

static std::string temporary_name(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + base + ".XXXXXX";
}

bool replace_file_whole(const std::string& path, std::string_view content, mode_t mode) {
    if (!ours_to_replace(path)) return false;
    std::string name = temporary_name(path);
    std::vector<char> writable(name.begin(), name.end());
    writable.push_back('\0');
    // mkostemp creates with O_EXCL: it never opens an existing file or follows a link.
    int fd = mkostemp(writable.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool written = fchmod(fd, mode) == 0 && write_all(fd, content.data(), content.size());
    if (close(fd) != 0) written = false;
    if (!written || rename(writable.data(), path.c_str()) != 0) {
        unlink(writable.data());
        return false;
    }
    return true;
}
