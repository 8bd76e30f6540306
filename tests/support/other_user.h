// Another user, for what must hold against files and links that are not ours.
#pragma once

#include <functional>
#include <string>

#include "tests/support/temp_dir.h"

// Runs body in a forked child as the user nobody (uid and gid 65534). -1 when that is
// impossible here (not root).
int run_as_nobody(const std::function<int()>& body);

// dir/shared becomes a sticky world-writable directory (like /tmp) holding link_name, a link
// to dir/elsewhere/target that belongs to nobody. False when the link cannot be given to
// another user (not root): there is nothing to test then.
bool plant_link(const TempDir& dir, const std::string& link_name, std::string& link_path);
