// Delay accounting's replies: any bytes are read without fault as a reply or a refusal, and a
// reply built from the input's figures, whole or cut at any length, gives those figures or
// is refused, never other numbers.
#include <cstddef>
#include <string>

#include "fuzz/fuzz_check.h"
#include "swap/read/taskstats_reply.h"
#include "tests/support/netlink_message.h"

namespace {

std::uint64_t word(FuzzInput& in) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | in.byte();
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    TaskDelays delays;
    int error = 0;
    std::uint16_t id = 0;
    if (mode & 1) {
        const std::string bytes = in.rest();
        parse_taskstats_reply(bytes, 27, delays, error);
        parse_family_id_reply(bytes, id);
        return 0;
    }
    const std::uint32_t tgid = static_cast<std::uint32_t>(word(in));
    const std::uint64_t swapins = word(in), swapin_ns = word(in), thrashings = word(in),
                        thrashing_ns = word(in);
    const std::size_t record = in.byte() * 2u;  // up to 510 bytes of the record
    const std::string reply = taskstats_reply(
        27, tgid, taskstats_record(13, swapins, swapin_ns, thrashings, thrashing_ns, record));
    const std::size_t cut = in.empty() ? reply.size() : in.byte() * 2u;
    if (parse_taskstats_reply(reply.substr(0, cut), 27, delays, error) != TaskstatsReply::stats)
        return 0;
    FUZZ_CHECK(cut >= reply.size());
    FUZZ_CHECK(record >= offsetof(taskstats, swapin_delay_total) + 8);
    FUZZ_CHECK(delays.tgid == tgid && delays.version == 13);
    FUZZ_CHECK(delays.swapin_count == swapins && delays.swapin_delay_ns == swapin_ns);
    FUZZ_CHECK(delays.thrashing == (record >= offsetof(taskstats, thrashing_delay_total) + 8));
    if (delays.thrashing)
        FUZZ_CHECK(delays.thrashing_count == thrashings &&
                   delays.thrashing_delay_ns == thrashing_ns);
    return 0;
}
