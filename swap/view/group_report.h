// The report by group: the holders' swap summed per cgroup, user or name, ranked, with the
// kernel's charge beside each cgroup and, with a trend, the change since the last run of the
// same view. A group row is a plain record that any formatter can read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/model/console_view.h"
#include "swap/read/group_keys.h"
#include "swap/read/swap_entry.h"

struct SwapGroup {
    std::string key;            // as read (see read_group_keys); not yet masked for display
    long held_kb = 0;           // the sum of its processes' swap numbers
    std::size_t processes = 0;  // its processes that hold swap
    long charged_kb = -1;       // cgroups: the kernel's charge in kB; -1 unknown, or not a cgroup
    long prev_kb = -1;          // with a trend: the kB of the last run, -1 none
    GroupMark mark = GroupMark::none;
    // Its processes without a proportional number (pss_kb -1): under --pss they count their
    // VmSwap; in a plain run, all of them.
    std::size_t not_proportional = 0;
};

// Sorts by the larger of held_kb and charged_kb, largest first, ties by key (bytewise); gone
// groups after all the others, by their last run's kB, largest first.
void rank_groups(std::vector<SwapGroup>& groups);

// The groups of entries (summing each entry's swap_kb as it stands) under the keys read for
// them, ranked; for cgroups, group_cgroups. key must not be GroupKey::process.
std::vector<SwapGroup> group_holders(const std::vector<SwapEntry>& entries, GroupKey key,
                                     const HostRoots& roots);

// The cgroups of entries' holders with the hierarchy walked once (see walk_cgroup_tree): each
// holder's cgroup with its own charge, and every cgroup charged with swap that none of them is
// in, with held 0 and no processes; ranked. walked is false when the hierarchy could not be
// listed, so that no charge is known.
std::vector<SwapGroup> group_cgroups(const std::vector<SwapEntry>& entries, const HostRoots& roots,
                                     bool& walked);

// Sets prev_kb and mark of every group from previous (the last run's groups, by key), and
// adds each group of previous that is missing now with held 0 and the mark gone; ranks again.
// A gone group's charge is not looked up: whatever the cache names, the run opens no file
// for it.
void mark_group_trend(std::vector<SwapGroup>& groups, const std::vector<SwapGroup>& previous);

// The rows a view of top_n shows, in order: up to top_n groups that hold swap now, then every
// gone group, which counts toward no N, so that a group that ended is seen once whatever N is.
std::vector<const SwapGroup*> shown_groups(const std::vector<SwapGroup>& groups, int top_n);
