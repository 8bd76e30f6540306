/*
 * Walks a directory through getdents64 reads into one buffer held by the caller's DirListing.
 * open_listing comes first, next_entry_name then hands out names and refills the buffer when its
 * records are used up, and close_listing ends the walk.
 */
#include "sys/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {
constexpr std::size_t first_read = 4096;  // about 128 entries of /proc
constexpr std::size_t largest_read = 32768;
}  // namespace

bool open_listing(const char* path, DirListing& listing) {
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    listing.fd = fd;
    // Sized for the largest read at once, so reads of 4096, 8192, 16384 and then 32768 bytes fit
    // without resizing.
    listing.batch.resize(largest_read);
    listing.at = listing.have = 0;
    listing.next_read = first_read;
    return true;
}

const char* next_entry_name(DirListing& listing) {
    if (listing.fd < 0) return nullptr;
    if (listing.at >= listing.have) {
        ssize_t got = getdents64(listing.fd, listing.batch.data(), listing.next_read);
        if (got <= 0) return nullptr;
        listing.at = 0;
        listing.have = static_cast<std::size_t>(got);
        listing.next_read = std::min(listing.next_read * 2, largest_read);
    }
    // Records are 8-byte aligned within a batch that is itself aligned for any record.
    const auto* entry = reinterpret_cast<const dirent64*>(listing.batch.data() + listing.at);
    listing.at += entry->d_reclen;
    // Points into batch, so the name holds only until a later call refills it or the listing is
    // closed.
    return entry->d_name;
}

void close_listing(DirListing& listing) {
    if (listing.fd >= 0) ::close(listing.fd);
    listing.fd = -1;
    listing.batch = std::vector<char>();
    listing.at = listing.have = 0;
}
