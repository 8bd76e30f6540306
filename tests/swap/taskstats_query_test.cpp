// Delay accounting asked for real: this process's own numbers as root, the refusal of an
// unprivileged asker, and a thread group that does not exist.
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "swap/read/taskstats_query.h"
#include "tests/support/other_user.h"

TEST(TaskstatsQuery, RootGetsItsOwnNumbersAndAGoneGroupIsAnError) {
    if (geteuid() != 0) GTEST_SKIP() << "only root or CAP_NET_ADMIN may ask delay accounting";
    TaskstatsSocket socket;
    std::string why;
    if (!socket.open(why)) GTEST_SKIP() << "no delay accounting here: " << why;
    TaskDelays delays;
    int error = 0;
    ASSERT_EQ(ask_taskstats(socket, static_cast<std::uint32_t>(getpid()), delays, error),
              TaskstatsReply::stats)
        << error;
    EXPECT_EQ(delays.tgid, static_cast<std::uint32_t>(getpid()));
    EXPECT_GE(delays.version, 1);
    // A second question on the same socket is answered as the first.
    ASSERT_EQ(ask_taskstats(socket, static_cast<std::uint32_t>(getpid()), delays, error),
              TaskstatsReply::stats);
    EXPECT_EQ(ask_taskstats(socket, 0x7ffffff0u, delays, error), TaskstatsReply::error);
    EXPECT_EQ(error, ESRCH);
}

TEST(TaskstatsQuery, AnUnprivilegedUserIsRefused) {
    const int status = run_as_nobody([] {
        TaskstatsSocket socket;
        std::string why;
        if (!socket.open(why)) return 3;
        TaskDelays delays;
        int error = 0;
        const TaskstatsReply got =
            ask_taskstats(socket, static_cast<std::uint32_t>(getpid()), delays, error);
        return got == TaskstatsReply::error && error == EPERM ? 0 : 1;
    });
    if (status < 0) GTEST_SKIP() << "needs root to become another user";
    if (status == 3) GTEST_SKIP() << "no delay accounting here";
    EXPECT_EQ(status, 0);
}
