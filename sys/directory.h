// Listing a directory and opening entries relative to it, so a walk over many entries
// resolves the directory's own path once.
#pragma once

#include <cstddef>
#include <vector>

// The entries are read in batches that grow from 4 KB to 32 KB: a walk that hands entries on
// as it goes (the process scan) has its first ones after a short read, and a long listing
// still takes few reads.
struct DirListing {
    int fd = -1;  // the directory's descriptor, for open_read_at
    std::vector<char> batch;
    std::size_t at = 0;    // the next entry in batch
    std::size_t have = 0;  // the bytes of the last read
    std::size_t next_read = 0;
};

// Opens path for listing. False with errno set when it cannot be opened.
bool open_listing(const char* path, DirListing& listing);

// The next entry's name, or null when the directory is exhausted (or cannot be read further).
const char* next_entry_name(DirListing& listing);

void close_listing(DirListing& listing);
