#include "sys/directory.h"

#include <cerrno>

bool open_listing(const char* path, DirListing& listing) {
    listing.dir = opendir(path);
    if (!listing.dir) return false;
    listing.fd = dirfd(listing.dir);
    return true;
}

const char* next_entry_name(DirListing& listing) {
    if (!listing.dir) return nullptr;
    dirent* entry = readdir(listing.dir);
    return entry ? entry->d_name : nullptr;
}

void close_listing(DirListing& listing) {
    if (listing.dir) closedir(listing.dir);
    listing.dir = nullptr;
    listing.fd = -1;
}
