// Delay accounting's replies as the kernel sends them, built byte for byte: the figures of a
// whole record, an older kernel's shorter one, errors, and messages that are not replies.
#include <cerrno>
#include <cstddef>

#include <gtest/gtest.h>

#include "swap/read/taskstats_reply.h"
#include "tests/support/netlink_message.h"

namespace {

// Builder and parser are handed the same number, so a reply is turned down for its family only
// where a row passes another one.
constexpr std::uint16_t family = 27;

// Builds the message netlink uses both for errors and for acknowledgements: the payload carries
// the errno negated, so EPERM travels as -1, and 0 means success.
std::string error_message(int error) {
    nlmsghdr header{};
    header.nlmsg_len = NLMSG_HDRLEN + sizeof(nlmsgerr);
    header.nlmsg_type = NLMSG_ERROR;
    nlmsgerr answer{};
    // The smallest int has no positive counterpart and negating it would overflow, so it goes in
    // as it is.
    answer.error = error == -2147483647 - 1 ? error : -error;
    std::string out = netlink_bytes(header);
    // Fills the header up to its aligned length, so that the payload begins where nlmsg_len
    // assumes it does.
    out.resize(NLMSG_HDRLEN, '\0');
    return out + netlink_bytes(answer);
}

}  // namespace

TEST(TaskstatsReply, TakesTheSwapInAndThrashingFiguresWhereTheRecordHasThem) {
    const std::size_t whole = sizeof(taskstats);
    // A record of this size ends just where the thrashing count would begin, with the swap-in
    // figures still whole.
    const std::size_t before_thrashing = offsetof(taskstats, thrashing_count);
    struct Case {
        const char* what;
        std::size_t size;
        bool thrashing;
    } cases[] = {{"a whole record", whole, true},
                 {"a record from before the thrashing fields", before_thrashing, false}};
    // Both records say version 13, so the thrashing flag has to follow from the record's length
    // and not from its version number.
    for (const Case& c : cases) {
        // Fresh for each row, so the 3 and 500 of the whole record cannot linger into the shorter
        // one, which must give 0.
        TaskDelays delays;
        int error = 0;
        const std::string reply =
            taskstats_reply(family, 4211, taskstats_record(13, 7, 9000000, 3, 500, c.size));
        ASSERT_EQ(parse_taskstats_reply(reply, family, delays, error), TaskstatsReply::stats)
            << c.what;
        EXPECT_EQ(delays.tgid, 4211u) << c.what;
        EXPECT_EQ(delays.version, 13) << c.what;
        EXPECT_EQ(delays.swapin_count, 7u) << c.what;
        EXPECT_EQ(delays.swapin_delay_ns, 9000000u) << c.what;
        EXPECT_EQ(delays.thrashing, c.thrashing) << c.what;
        EXPECT_EQ(delays.thrashing_count, c.thrashing ? 3u : 0u) << c.what;
        EXPECT_EQ(delays.thrashing_delay_ns, c.thrashing ? 500u : 0u) << c.what;
    }
}

TEST(TaskstatsReply, ErrorsAndForeignOrBrokenMessagesAreToldApart) {
    const std::string good = taskstats_reply(family, 1, taskstats_record(13, 1, 1, 1, 1, 400));
    TaskDelays delays;
    int error = 0;
    EXPECT_EQ(parse_taskstats_reply(error_message(EPERM), family, delays, error),
              TaskstatsReply::error);
    // The sign is turned back: -1 in the message is reported as a positive EPERM, comparable with
    // errno values.
    EXPECT_EQ(error, EPERM);

    std::string overrun = good;
    overrun[NLMSG_HDRLEN + GENL_HDRLEN] = '\x7f';  // the outer attribute claims more than is there
    std::string other_command = good;
    // The command is the first byte after the netlink header; the rest stays as in good, so only
    // the command can get this message refused.
    other_command[NLMSG_HDRLEN] = TASKSTATS_CMD_GET;
    // An acknowledgement counts as malformed because it brings no figures. The message cut by 8
    // bytes still states its full length in the header, and a record that has the swap-in count
    // but not its delay is refused as a whole.
    const struct {
        const char* what;
        std::string message;
        std::uint16_t family;
    } broken[] = {
        {"an acknowledgement", error_message(0), family},
        {"an error number no kernel has", error_message(-2147483647 - 1), family},
        {"another family", good, family + 1},
        {"another command", other_command, family},
        {"cut short", good.substr(0, good.size() - 8), family},
        {"only a header", good.substr(0, NLMSG_HDRLEN), family},
        {"an overrunning attribute", overrun, family},
        {"a record cut before its swap-in delay",
         taskstats_reply(family, 1,
                         taskstats_record(13, 1, 1, 1, 1, offsetof(taskstats, swapin_delay_total))),
         family},
        {"no record", genl_message(family, TASKSTATS_CMD_NEW, ""), family},
        {"nothing", "", family},
    };
    for (const auto& b : broken)
        EXPECT_EQ(parse_taskstats_reply(b.message, b.family, delays, error),
                  TaskstatsReply::malformed)
            << b.what;
}

TEST(TaskstatsReply, TheFamilyIdComesFromTheControllersReply) {
    // The name comes first, so the parser has to step over that attribute to reach the id.
    const std::string reply = genl_message(
        GENL_ID_CTRL, CTRL_CMD_NEWFAMILY,
        netlink_attribute(CTRL_ATTR_FAMILY_NAME, std::string(TASKSTATS_GENL_NAME) + '\0') +
            netlink_attribute(CTRL_ATTR_FAMILY_ID, netlink_bytes(std::uint16_t{27})));
    std::uint16_t id = 0;
    ASSERT_TRUE(parse_family_id_reply(reply, id));
    EXPECT_EQ(id, 27);
    // The last four bytes include the two of the id's value, so nothing is left to read it from.
    EXPECT_FALSE(parse_family_id_reply(reply.substr(0, reply.size() - 4), id));
    EXPECT_FALSE(parse_family_id_reply(error_message(ENOENT), id));
    EXPECT_FALSE(parse_family_id_reply(genl_message(GENL_ID_CTRL, CTRL_CMD_NEWFAMILY,
                                                    netlink_attribute(CTRL_ATTR_FAMILY_NAME, "x")),
                                       id));
}
