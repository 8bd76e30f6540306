#include "swap/read/group_keys.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <unordered_map>

#include "swap/read/cgroup_text.h"
#include "swap/read/holder_status.h"
#include "sys/fd_io.h"
#include "sys/share_runner.h"

namespace {

// Enough for every line of a status file and every hierarchy's line of a cgroup file.
constexpr std::size_t key_file_limit = 64 * 1024;
// A host with many containers has thousands of mounts.
constexpr std::size_t mountinfo_limit = 4 * 1024 * 1024;

// The password database's name for uid, else the number.
std::string user_name(long uid) {
    struct passwd entry;
    struct passwd* found = nullptr;
    std::string buffer(1024, '\0');
    for (;;) {
        int error = getpwuid_r(static_cast<uid_t>(uid), &entry, &buffer[0], buffer.size(), &found);
        if (error != ERANGE || buffer.size() >= (1u << 20)) break;
        buffer.resize(buffer.size() * 2);
    }
    if (found && found->pw_name) return found->pw_name;
    return std::to_string(uid);
}

// Each uid is looked up once per run, however many of its processes hold swap.
struct UserNames {
    std::unordered_map<long, std::string> known;
    const std::string& of(long uid) {
        auto it = known.find(uid);
        if (it == known.end()) it = known.emplace(uid, user_name(uid)).first;
        return it->second;
    }
};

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

namespace {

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

}  // namespace

// The user and the name come from what the scan kept of each holder's status; only cgroups,
// and names too long for the scan's piece, are read from their files.
std::vector<std::string> read_group_keys(const std::vector<SwapEntry>& entries, GroupKey key,
                                         const HostRoots& roots, bool unified) {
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
    free(real);
    return mount;
}

long cgroup_charged_kb(const CgroupMount& mount, const std::string& path) {
    std::string under;
    if (!mount.tied || !plain_cgroup_path(path) || !path_under_mount_root(mount.root, path, under))
        return -1;
    std::string file = mount.dir + under;
    if (file.back() != '/') file += '/';
    file += mount.unified ? "memory.swap.current" : "memory.stat";
    std::string text;
    long kb = -1;
    if (!read_file_at(AT_FDCWD, file.c_str(), text, key_file_limit)) return -1;
    bool known = mount.unified ? swap_current_kb(text, kb) : memory_stat_swap_kb(text, kb);
    return known ? kb : -1;
}
