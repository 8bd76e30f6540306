// Reading a file of every holder after the scan: on a busy host there may be thousands of
// them, so the work is cut into contiguous shares read side by side, as the scan reads the table.
#pragma once

#include <cstddef>
#include <functional>

// Calls read(begin, end) for workers contiguous shares that cover [0, count) together (at
// least one, at most count), each on a thread of its own but the first, which the caller
// reads. A share whose thread cannot be started is read by the caller too. Every share is done
// when this returns; read must touch only what belongs to its own share.
void read_in_shares(std::size_t count, std::size_t workers,
                    const std::function<void(std::size_t, std::size_t)>& read);

// As many workers as a scan of count processes would use (scan_worker_count): for files that
// cost about what a status file does.
std::size_t scan_like_workers(std::size_t count);
