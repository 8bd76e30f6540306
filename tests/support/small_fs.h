// A small tmpfs of our own, for what happens when a file system is full.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

struct SmallFs {
    TempDir dir;
    std::string path;  // the mount point; empty when mounting was impossible
    std::string why;   // why mounting was impossible
    explicit SmallFs(const std::string& size = "64k");
    ~SmallFs();
    SmallFs(const SmallFs&) = delete;
    SmallFs& operator=(const SmallFs&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }

    // Fills every free block with a file named ".filler" (so only the slack in the last page
    // of existing files is left); free() removes it again.
    void fill();
    void free();
};
