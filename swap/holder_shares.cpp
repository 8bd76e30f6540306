/*
 * Splits an index range into nearly equal contiguous shares and runs a callback on each, using the
 * calling thread for the first. Every started thread is joined before returning, which keeps the
 * callback and the share records alive as long as a thread uses them.
 */
#include "swap/holder_shares.h"

#include <pthread.h>

#include <algorithm>
#include <vector>

#include "swap/process_scan.h"

namespace {

struct Share {
    const std::function<void(std::size_t, std::size_t)>* read = nullptr;
    std::size_t begin = 0, end = 0;
    pthread_t thread{};
    bool started = false;
};

void* read_share(void* arg) {
    Share& share = *static_cast<Share*>(arg);
    (*share.read)(share.begin, share.end);
    return nullptr;
}

}  // namespace

std::size_t scan_like_workers(std::size_t count) {
    return static_cast<std::size_t>(std::max(1, scan_worker_count(count, usable_cpu_count())));
}

void read_in_shares(std::size_t count, std::size_t workers,
                    const std::function<void(std::size_t, std::size_t)>& read) {
    // A count of 0 still gives one worker with an empty share, which avoids dividing by zero
    // below.
    workers = std::max<std::size_t>(1, std::min(workers, count));
    // Sized once and never grown, because the threads hold pointers to its elements.
    std::vector<Share> shares(workers);
    for (std::size_t w = 0; w < workers; ++w) {
        // For 10 items and 3 workers the shares are 0 to 3, 3 to 6 and 6 to 10, each end excluded.
        shares[w] = {&read, count * w / workers, count * (w + 1) / workers, {}, false};
        if (w > 0)
            shares[w].started =
                pthread_create(&shares[w].thread, nullptr, read_share, &shares[w]) == 0;
    }
    read(shares[0].begin, shares[0].end);
    for (std::size_t w = 1; w < workers; ++w) {
        if (shares[w].started)
            pthread_join(shares[w].thread, nullptr);
        else
            read(shares[w].begin, shares[w].end);
    }
}
