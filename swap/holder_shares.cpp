#include "swap/holder_shares.h"

#include <pthread.h>

#include <algorithm>
#include <new>
#include <vector>

#include "swap/process_scan.h"

namespace {

struct Share {
    const std::function<void(std::size_t, std::size_t)>* read = nullptr;
    std::size_t begin = 0, end = 0;
    pthread_t thread{};
    bool started = false;
    bool out_of_memory = false;
};

// Memory that runs out in a share is said once by the caller, after every share has ended:
// an exception must not leave a thread, nor unwind while the others still use the shares.
void read_guarded(Share& share) {
    try {
        (*share.read)(share.begin, share.end);
    } catch (const std::bad_alloc&) {
        share.out_of_memory = true;
    }
}

void* read_share(void* arg) {
    read_guarded(*static_cast<Share*>(arg));
    return nullptr;
}

}  // namespace

std::size_t scan_like_workers(std::size_t count) {
    return static_cast<std::size_t>(std::max(1, scan_worker_count(count, usable_cpu_count())));
}

void read_in_shares(std::size_t count, std::size_t workers,
                    const std::function<void(std::size_t, std::size_t)>& read) {
    workers = std::max<std::size_t>(1, std::min(workers, count));
    std::vector<Share> shares(workers);
    for (std::size_t w = 0; w < workers; ++w) {
        shares[w] = {&read, count * w / workers, count * (w + 1) / workers, {}, false};
        if (w > 0)
            shares[w].started =
                pthread_create(&shares[w].thread, nullptr, read_share, &shares[w]) == 0;
    }
    read_guarded(shares[0]);
    for (std::size_t w = 1; w < workers; ++w) {
        if (shares[w].started)
            pthread_join(shares[w].thread, nullptr);
        else
            read_guarded(shares[w]);
    }
    for (const Share& share : shares)
        if (share.out_of_memory) throw std::bad_alloc();
}
