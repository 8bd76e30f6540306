// pagelore --logic shm: the SysV shared memory segments holding swap, which no process's row
// shows once they are detached.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

// args are the words after "shm": -n N (how many segments, default 10) and --json. A table
// that cannot be read, or one without its swap column, is status 1 with nothing on standard
// output.
RunResult run_shm_on(const std::vector<std::string>& args, const HostRoots& roots);
