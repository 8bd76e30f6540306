#include "swap/read/cgroup_tree.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cstring>

#include "swap/read/cgroup_text.h"
#include "sys/fd_io.h"
#include "sys/share_runner.h"

namespace {

// memory.stat is some forty lines; the limit only bounds what an odd file could make us hold.
constexpr std::size_t charge_file_limit = 64 * 1024;

// A charge file costs about what a status file does.
constexpr FileCost charge_file_cost = status_file_cost;

// The kernel's name of the cgroup at under, below the mount's root.
std::string kernel_path(const std::string& root, const std::string& under) {
    if (root == "/") return under;
    return under == "/" ? root : root + under;
}

// A mount root outside the reader's cgroup namespace ("/..", "/../x") holds other cgroups than
// the ones the kernel names to it.
bool root_outside(const std::string& root) {
    return root == "/.." || root.compare(0, 4, "/../") == 0;
}

// Adds the cgroups right below tree.dirs[at]; false when it cannot be listed (removed since
// its parent was). Only directories are cgroups; the files beside them are the controllers'.
bool list_children(const CgroupMount& mount, std::size_t at, CgroupTree& tree) {
    const std::string dir = tree.dirs[at] == "/" ? "" : tree.dirs[at];
    DIR* listing = opendir((mount.dir + dir).c_str());
    if (!listing) return false;
    while (dirent* e = readdir(listing)) {
        if (e->d_type != DT_DIR || e->d_name[0] == '.' || std::strchr(e->d_name, '\n')) continue;
        tree.dirs.push_back(dir + "/" + e->d_name);
        tree.parent.push_back(at);
    }
    closedir(listing);
    return true;
}

// The charge of the cgroup at dir: its own (v1) and its whole, -1 where unknown.
void read_charge(const CgroupMount& mount, const std::string& dir, std::string& text, long& own,
                 long& whole) {
    std::string file = mount.dir + (dir == "/" ? "" : dir);
    file += mount.unified ? "/memory.swap.current" : "/memory.stat";
    text.clear();
    own = whole = -1;
    if (!read_file_at(AT_FDCWD, file.c_str(), text, charge_file_limit)) return;
    if (mount.unified) {
        if (!swap_current_kb(text, whole)) whole = -1;
        own = whole;
        return;
    }
    if (!memory_stat_swap_kb(text, own)) own = -1;
    if (!memory_stat_total_swap_kb(text, whole)) whole = -1;
}

// The charges of tree.dirs[begin, end), side by side.
void read_level(const CgroupMount& mount, std::size_t begin, std::size_t end, CgroupTree& tree) {
    const int readers = worker_count(end - begin, usable_cpu_count(), charge_file_cost);
    read_in_shares(end - begin, static_cast<std::size_t>(readers),
                   [&](std::size_t from, std::size_t to) {
                       std::string text;
                       for (std::size_t i = begin + from; i < begin + to; ++i)
                           read_charge(mount, tree.dirs[i], text, tree.own_kb[i], tree.whole_kb[i]);
                   });
}

}  // namespace

CgroupTree walk_cgroup_tree(const CgroupMount& mount, CgroupCharges charges) {
    CgroupTree tree;
    tree.mount = mount;
    if (!mount.tied || root_outside(mount.root)) return tree;
    tree.dirs.assign(1, "/");
    tree.parent.assign(1, 0);
    const bool read = charges == CgroupCharges::read;
    // A level is listed once the one above it has been read: nothing is charged below a cgroup
    // whose whole charge is 0.
    for (std::size_t begin = 0, end = 1; begin < end; begin = end, end = tree.dirs.size()) {
        if (read) {
            tree.own_kb.resize(end, -1);
            tree.whole_kb.resize(end, -1);
            read_level(mount, begin, end, tree);
        }
        for (std::size_t i = begin; i < end; ++i)
            if ((!read || tree.whole_kb[i] != 0) && !list_children(mount, i, tree) && i == 0)
                return tree;
    }
    tree.listed = true;
    for (const std::string& dir : tree.dirs) tree.paths.push_back(kernel_path(mount.root, dir));
    if (!read || !mount.unified) return tree;
    // v2 counts each child's charge in its parent's as well.
    for (std::size_t i = tree.dirs.size(); i-- > 1;) {
        long& parent = tree.own_kb[tree.parent[i]];
        if (tree.whole_kb[i] > 0 && parent >= 0) parent = std::max(0L, parent - tree.whole_kb[i]);
    }
    return tree;
}
