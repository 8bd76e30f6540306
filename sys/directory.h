// Listing a directory and opening entries relative to it, so a walk over many entries
// resolves the directory's own path once.
#pragma once

#include <dirent.h>

struct DirListing {
    DIR* dir = nullptr;
    int fd = -1;  // the directory's descriptor, for open_read_at
};

// Opens path for listing. False with errno set when it cannot be opened.
bool open_listing(const char* path, DirListing& listing);

// The next entry's name, or null when the directory is exhausted (or cannot be read further).
const char* next_entry_name(DirListing& listing);

void close_listing(DirListing& listing);
