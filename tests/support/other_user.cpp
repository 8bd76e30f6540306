/*
 * Gives tests a second user to work with: a body run in a child that has given up root, and a link
 * owned by uid 65534.
 */
#include "tests/support/other_user.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

int run_as_nobody(const std::function<int()>& body) {
    if (geteuid() != 0) return -1;
    return run_in_child([&] {
        // The uid goes last, since without root the groups could no longer be changed.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 98;
        return body();
    });
}

bool plant_link(const TempDir& dir, const std::string& link_name, std::string& link_path) {
    if (geteuid() != 0) return false;
    std::string shared = dir / "shared";
    mkdir(shared.c_str(), 01777);
    // mkdir's mode is cut by the umask; chmod sets it in full.
    chmod(shared.c_str(), 01777);
    mkdir((dir / "elsewhere").c_str(), 0755);
    link_path = shared + "/" + link_name;
    return symlink((dir / "elsewhere/target").c_str(), link_path.c_str()) == 0 &&
           lchown(link_path.c_str(), 65534, 65534) == 0;
}
