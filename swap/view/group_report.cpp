/*
 * Builds, ranks and selects the rows of the grouped report. group_holders sums processes by key,
 * going through group_cgroups for cgroups, where one walk of the hierarchy supplies the charges.
 * mark_group_trend may then compare the groups with the last run's, and shown_groups picks rows
 * from the ranked result. It returns pointers into the caller's vector, which must stay alive and
 * unchanged while they are used.
 */
#include "swap/view/group_report.h"

#include <algorithm>
#include <unordered_map>

#include "swap/read/cgroup_tree.h"
#include "swap/view/report.h"
#include "sys/decimal.h"

void rank_groups(std::vector<SwapGroup>& groups) {
    std::sort(groups.begin(), groups.end(), [](const SwapGroup& a, const SwapGroup& b) {
        const bool a_gone = a.mark == GroupMark::gone, b_gone = b.mark == GroupMark::gone;
        // When just one of the two is gone, a sorts first exactly if b is the gone one.
        if (a_gone != b_gone) return b_gone;
        const long a_kb = a_gone ? a.prev_kb : std::max(a.held_kb, a.charged_kb);
        const long b_kb = b_gone ? b.prev_kb : std::max(b.held_kb, b.charged_kb);
        if (a_kb != b_kb) return a_kb > b_kb;
        return a.key < b.key;
    });
}

namespace {

// The holders summed under the keys read for them, in the order first met.
std::vector<SwapGroup> sum_groups(const std::vector<SwapEntry>& entries,
                                  std::vector<std::string>& keys) {
    std::vector<SwapGroup> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto found = index.emplace(keys[i], groups.size());
        if (found.second) {
            groups.emplace_back();
            // emplace has already copied the key into the index, so the string can be moved out
            // here. The caller must not read keys afterwards.
            groups.back().key = std::move(keys[i]);
        }
        SwapGroup& g = groups[found.first->second];
        g.held_kb = add_saturating(g.held_kb, entries[i].swap_kb);
        ++g.processes;
        if (entries[i].pss_kb < 0) ++g.not_proportional;
    }
    return groups;
}

// A cgroup the walk did not list, below one charged with nothing: charged with nothing too.
// -1 where no such cgroup is above it (one made since, or a path the mount does not hold).
long charge_below_empty(const CgroupTree& tree,
                        const std::unordered_map<std::string, std::size_t>& listed,
                        std::string path) {
    // A path from another cgroup namespace ("/../x") is no cgroup of the mount's.
    const std::string up = "/..";
    // Only a whole ".." component counts: "/../x" gives -1, while "/..x" is an ordinary name.
    for (std::size_t at = path.find(up); at != std::string::npos; at = path.find(up, at + 1))
        if (at + 3 == path.size() || path[at + 3] == '/') return -1;
    while (path.size() > 1 && path[0] == '/') {
        // Climbs one component at a time: "/a/b/c" tries "/a/b", "/a" and then "/". Keeping at
        // least one character preserves the leading slash, and the loop ends after the root.
        path.erase(std::max<std::size_t>(path.rfind('/'), 1));
        auto it = listed.find(path);
        // The nearest listed ancestor decides. If its whole subtree is charged with 0, so is
        // anything below it; a larger charge does not tell which descendant holds it, so the
        // answer is unknown.
        if (it != listed.end()) return tree.whole_kb[it->second] == 0 ? 0 : -1;
    }
    return -1;
}

}  // namespace

std::vector<SwapGroup> group_cgroups(const std::vector<SwapEntry>& entries, const HostRoots& roots,
                                     bool& walked) {
    const bool unified = cgroup_unified(roots);
    const CgroupTree tree = walk_cgroup_tree(cgroup_mount(roots, unified));
    walked = tree.listed;
    std::vector<std::string> keys = read_group_keys(entries, GroupKey::cgroup, roots, unified,
                                                    CgroupMembership::cheaper, &tree);
    std::vector<SwapGroup> groups = sum_groups(entries, keys);
    std::unordered_map<std::string, std::size_t> listed;
    for (std::size_t i = 0; i < tree.paths.size(); ++i) listed.emplace(tree.paths[i], i);
    std::vector<bool> taken(tree.paths.size());
    for (SwapGroup& g : groups) {
        auto it = listed.find(g.key);
        if (it != listed.end()) {
            g.charged_kb = tree.own_kb[it->second];
            // Marks the cgroup as having a row, so that the loop over the tree below does not add
            // a second one.
            taken[it->second] = true;
        } else if (g.key != vanished_key) {
            g.charged_kb = charge_below_empty(tree, listed, g.key);
        }
    }
    // What is left is charged with no process of ours holding swap in it.
    for (std::size_t i = 0; i < tree.paths.size(); ++i) {
        // A cgroup without holders gets a row only for a charge of its own, not for one that lies
        // further down.
        if (tree.own_kb[i] <= 0 || taken[i]) continue;
        SwapGroup g;
        g.key = tree.paths[i];
        g.charged_kb = tree.own_kb[i];
        groups.push_back(std::move(g));
    }
    rank_groups(groups);
    return groups;
}

std::vector<SwapGroup> group_holders(const std::vector<SwapEntry>& entries, GroupKey key,
                                     const HostRoots& roots) {
    if (key == GroupKey::cgroup) {
        bool walked = false;
        return group_cgroups(entries, roots, walked);
    }
    std::vector<std::string> keys = read_group_keys(entries, key, roots, false);
    std::vector<SwapGroup> groups = sum_groups(entries, keys);
    rank_groups(groups);
    return groups;
}

void mark_group_trend(std::vector<SwapGroup>& groups, const std::vector<SwapGroup>& previous) {
    std::unordered_map<std::string, long> before;
    for (const SwapGroup& p : previous) before.emplace(p.key, p.held_kb);  // the first one wins
    for (SwapGroup& g : groups) {
        auto it = before.find(g.key);
        g.prev_kb = it == before.end() ? -1 : it->second;
        g.mark = mark_against(g.held_kb, g.prev_kb);
        // Each match is taken out, so what remains in before are the keys that are missing now.
        if (it != before.end()) before.erase(it);
    }
    for (const SwapGroup& p : previous) {
        auto it = before.find(p.key);
        if (it == before.end()) continue;
        SwapGroup gone;
        gone.key = p.key;
        gone.prev_kb = it->second;
        gone.mark = GroupMark::gone;
        groups.push_back(std::move(gone));
        // A key listed twice in previous gives one gone row, with the kB of its first line.
        before.erase(it);
    }
    rank_groups(groups);
}

std::vector<const SwapGroup*> shown_groups(const std::vector<SwapGroup>& groups, int top_n) {
    std::vector<const SwapGroup*> shown;
    const std::size_t wanted = shown_rows(top_n, groups.size());
    std::size_t live = 0;
    // live grows only for groups that are not gone, since the test before it short-circuits. With
    // wanted at 2, the groups A, B, C and a gone D give A, B and D.
    for (const SwapGroup& g : groups)
        if (g.mark == GroupMark::gone || live++ < wanted) shown.push_back(&g);
    return shown;
}
