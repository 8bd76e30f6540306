// Symbolic links that a stranger may have planted: the rule the kernel's protected_symlinks
// applies, checked by us too so that it holds where that setting is off.
#pragma once

#include <string>

// True when every symbolic link among the components of path may be followed: a link in a
// sticky, world-writable directory (such as /tmp) is followed only when it belongs to this
// user or to the directory's owner. False with error set (e.g. "not following symlink /tmp/x
// (owned by uid 1000 in sticky world-writable directory /tmp)") otherwise. Components that
// do not exist yet are fine. is_link tells whether the last component itself is a link.
bool links_safe_to_follow(const std::string& path, std::string& error, bool* is_link = nullptr);
