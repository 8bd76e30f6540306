#include "swap/read/group_keys.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "swap/read/cgroup_text.h"
#include "swap/read/cgroup_tree.h"
#include "swap/read/holder_status.h"
#include "swap/read/user_names.h"
#include "sys/decimal.h"
#include "sys/fd_io.h"
#include "sys/text_lines.h"
#include "sys/share_runner.h"

namespace {

// Enough for every line of a status file and every hierarchy's line of a cgroup file.
constexpr std::size_t key_file_limit = 64 * 1024;

// A cgroup's member list: about 8 bytes a process.
constexpr std::size_t procs_file_limit = 16 << 20;
// A host with many containers has thousands of mounts.
constexpr std::size_t mountinfo_limit = 4 * 1024 * 1024;

// The cgroup of each holder from /proc/<pid>/cgroup, or its whole name where the scan could not
// keep all of it, read side by side (see read_in_shares): each share writes only its own slots.
void read_key_files(const std::vector<SwapEntry>& entries, const std::vector<std::size_t>& wanted,
                    GroupKey key, const HostRoots& roots, bool unified,
                    std::vector<std::string>& keys) {
    int table = open_read_at(AT_FDCWD, roots.proc.c_str(), O_DIRECTORY);
    if (table < 0) return;
    const char* leaf = key == GroupKey::cgroup ? "/cgroup" : "/status";
    const int readers = worker_count(wanted.size(), usable_cpu_count(), status_file_cost);
    read_in_shares(
        wanted.size(), static_cast<std::size_t>(readers), [&](std::size_t begin, std::size_t end) {
            std::string text, path;
            for (std::size_t w = begin; w < end; ++w) {
                const std::size_t i = wanted[w];
                text.clear();
                std::string file = std::to_string(entries[i].pid) + leaf;
                if (!read_file_at(table, file.c_str(), text, key_file_limit)) continue;
                if (key == GroupKey::cgroup) {
                    if (proc_cgroup_path(text, unified, path)) keys[i] = path;
                } else if (HolderStatus status = parse_holder_status(text); status.named) {
                    keys[i] = status.name;
                }
            }
        });
    close_fd(table);
}

// Every cgroup of the hierarchy at dir as the tree names it ("/" the root, "/a/b" below it),
// while there are fewer than limit. False when there are as many or more, or the hierarchy
// cannot be listed. A name holding a newline, which the kernel's cgroup file would split across
// lines, is left out: its members are read one by one.
bool list_cgroups(const std::string& dir, std::size_t limit, std::vector<std::string>& paths) {
    paths.assign(1, "/");
    for (std::size_t next = 0; next < paths.size(); ++next) {
        const std::string at = paths[next] == "/" ? "" : paths[next];
        DIR* listing = opendir((dir + at).c_str());
        if (!listing) return next > 0;
        while (dirent* e = readdir(listing)) {
            if (e->d_type != DT_DIR || e->d_name[0] == '.' || std::strchr(e->d_name, '\n'))
                continue;
            paths.push_back(at + "/" + e->d_name);
            if (paths.size() >= limit) break;
        }
        closedir(listing);
        if (paths.size() >= limit) return false;
    }
    return true;
}

// The cgroup of each wanted holder from its cgroup's cgroup.procs, each read once; those it
// finds in none (gone, or moved while the lists were read) are left as they were.
void read_cgroup_members(const std::string& dir, const std::vector<std::string>& cgroups,
                         const std::vector<SwapEntry>& entries, std::vector<std::size_t>& wanted,
                         std::vector<std::string>& keys) {
    std::unordered_map<long, std::size_t> holder;
    for (std::size_t i : wanted) holder.emplace(entries[i].pid, i);
    std::string text;
    for (const std::string& path : cgroups) {
        text.clear();
        const std::string file = dir + (path == "/" ? "" : path) + "/cgroup.procs";
        if (!read_long_file_at(AT_FDCWD, file.c_str(), text, procs_file_limit)) continue;
        for_each_line(text, [&](std::string_view line) {
            std::size_t pos = 0;
            long pid = 0;
            auto it = scan_decimal_long(line, pos, pid) ? holder.find(pid) : holder.end();
            if (it != holder.end()) keys[it->second] = path;
            return true;
        });
    }
    std::vector<std::size_t> left;
    for (std::size_t i : wanted)
        if (keys[i] == vanished_key) left.push_back(i);
    wanted.swap(left);
}

// Where the process table's own mount table names the hierarchy holding the charges, mounted
// whole, and it has fewer cgroups than there are holders, each cgroup's member list costs less
// than each holder's cgroup file. The paths are the same either way. (Without that mount
// table, the cgroup tree may not be the process table's: then only the holders' own files
// tell.)
void read_cgroup_keys(const std::vector<SwapEntry>& entries, std::vector<std::size_t>& wanted,
                      const HostRoots& roots, bool unified, const CgroupTree* given,
                      std::vector<std::string>& keys) {
    const CgroupMount mount = given ? given->mount : cgroup_mount(roots, unified);
    if (!mount.listed || mount.root != "/") return;
    if (given) {
        if (given->listed && given->dirs.size() < wanted.size())
            read_cgroup_members(mount.dir, given->dirs, entries, wanted, keys);
        return;
    }
    // Without a walk already made, the listing stops as soon as it is no cheaper: a host with
    // thousands of cgroups and a few holders reads only the holders' files.
    std::vector<std::string> dirs;
    if (list_cgroups(mount.dir, wanted.size(), dirs))
        read_cgroup_members(mount.dir, dirs, entries, wanted, keys);
}

}  // namespace

// The user and the name come from what the scan kept of each holder's status; only cgroups,
// and names too long for the scan's piece, are read from their files.
std::vector<std::string> read_group_keys(const std::vector<SwapEntry>& entries, GroupKey key,
                                         const HostRoots& roots, bool unified,
                                         CgroupMembership membership, const CgroupTree* tree) {
    std::vector<std::string> keys(entries.size(), vanished_key);
    std::vector<std::size_t> wanted;
    UserNames users;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SwapEntry& e = entries[i];
        if (key == GroupKey::user && e.uid >= 0)
            keys[i] = users.of(e.uid);
        else if (key == GroupKey::name && e.name_kept == NameKept::whole)
            keys[i] = e.whole_name;
        else if (key == GroupKey::cgroup || (key == GroupKey::name && e.name_kept == NameKept::cut))
            wanted.push_back(i);
    }
    if (key == GroupKey::cgroup && membership == CgroupMembership::cheaper)
        read_cgroup_keys(entries, wanted, roots, unified, tree, keys);
    if (!wanted.empty()) read_key_files(entries, wanted, key, roots, unified, keys);
    return keys;
}

bool cgroup_unified(const HostRoots& roots) {
    return access((roots.cgroup + "/cgroup.controllers").c_str(), F_OK) == 0;
}

// The kernel gives paths relative to our cgroup namespace's root, and a mount's root relative
// to the same: inside a namespace, the host's hierarchy mounted whole has the root "/..", and
// no path can be tied to it. Without a mount table to read (a fixture tree), the paths are
// taken as they are.
CgroupMount cgroup_mount(const HostRoots& roots, bool unified) {
    CgroupMount mount;
    mount.dir = roots.cgroup + (unified ? "" : "/memory");
    mount.unified = unified;
    std::string mounts;
    if (!read_file_at(AT_FDCWD, (roots.proc + "/self/mountinfo").c_str(), mounts, mountinfo_limit))
        return mount;
    char* real = realpath(mount.dir.c_str(), nullptr);
    mount.tied = real && cgroup_mount_root(mounts, real, mount.root);
    mount.listed = mount.tied;
    free(real);
    return mount;
}

namespace {

// A path under the cgroup root: absolute, without "." or ".." components or NUL bytes.
bool plain_cgroup_path(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return false;
    for (std::size_t at = 1; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string_view part(path.data() + at, end - at);
        if (part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

}  // namespace

bool cgroup_file(const CgroupMount& mount, const std::string& path, const char* name,
                 std::string& file) {
    std::string under;
    if (!mount.tied || !plain_cgroup_path(path) || !path_under_mount_root(mount.root, path, under))
        return false;
    file = mount.dir + under;
    if (file.back() != '/') file += '/';
    file += name;
    return true;
}
