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

void list_tree(const CgroupMount& mount, CgroupTree& tree) {
    tree.dirs.assign(1, "/");
    tree.parent.assign(1, 0);
    for (std::size_t next = 0; next < tree.dirs.size(); ++next) {
        const std::string at = tree.dirs[next] == "/" ? "" : tree.dirs[next];
        DIR* listing = opendir((mount.dir + at).c_str());
        if (!listing) {
            if (next == 0) return;
            continue;  // removed since its parent was listed
        }
        // Only directories are cgroups; the files beside them are the controllers' own.
        while (dirent* e = readdir(listing)) {
            if (e->d_type != DT_DIR || e->d_name[0] == '.' || std::strchr(e->d_name, '\n'))
                continue;
            tree.dirs.push_back(at + "/" + e->d_name);
            tree.parent.push_back(next);
        }
        closedir(listing);
    }
    tree.listed = true;
}

// A mount root outside the reader's cgroup namespace ("/..", "/../x") holds other cgroups than
// the ones the kernel names to it.
bool root_outside(const std::string& root) {
    return root == "/.." || root.compare(0, 4, "/../") == 0;
}

long read_charge(const CgroupMount& mount, const std::string& dir, std::string& text) {
    std::string file = mount.dir + (dir == "/" ? "" : dir);
    file += mount.unified ? "/memory.swap.current" : "/memory.stat";
    text.clear();
    long kb = -1;
    if (!read_file_at(AT_FDCWD, file.c_str(), text, charge_file_limit)) return -1;
    bool known = mount.unified ? swap_current_kb(text, kb) : memory_stat_swap_kb(text, kb);
    return known ? kb : -1;
}

}  // namespace

CgroupTree walk_cgroup_tree(const CgroupMount& mount, CgroupCharges charges) {
    CgroupTree tree;
    if (!mount.tied || root_outside(mount.root)) return tree;
    list_tree(mount, tree);
    if (!tree.listed) return tree;
    const std::size_t count = tree.dirs.size();
    tree.paths.reserve(count);
    for (const std::string& dir : tree.dirs) tree.paths.push_back(kernel_path(mount.root, dir));
    if (charges == CgroupCharges::unread) return tree;
    tree.own_kb.assign(count, -1);
    const int readers = worker_count(count, usable_cpu_count(), charge_file_cost);
    read_in_shares(count, static_cast<std::size_t>(readers),
                   [&](std::size_t begin, std::size_t end) {
                       std::string text;
                       for (std::size_t i = begin; i < end; ++i)
                           tree.own_kb[i] = read_charge(mount, tree.dirs[i], text);
                   });
    if (!mount.unified) return tree;
    // v2 counts each child's charge in its parent's as well.
    std::vector<long> whole = tree.own_kb;
    for (std::size_t i = count; i-- > 1;) {
        long& parent = tree.own_kb[tree.parent[i]];
        if (whole[i] > 0 && parent >= 0) parent = std::max(0L, parent - whole[i]);
    }
    return tree;
}
