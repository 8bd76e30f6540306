// The report against real swap users: the swap fixture squeezes holder processes into swap,
// and the real binary must list each with the VmSwap the kernel shows for it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/run_process.h"
#include "tests/support/swap_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

std::string test_binary() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "";
}

// The kB on the report row of pid, or -1 when no row shows it; name gets the row's name column.
long reported_kb(const std::string& report, int pid, std::string& name) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%6d ", pid);
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) != 0 || line.size() < 39) continue;
        name = line.substr(7, 20);
        return std::stol(line.substr(28, 8));
    }
    return -1;
}

}  // namespace

TEST(RealSwap, ReportFindsEveryHolderWithTheKernelsVmSwap) {
    SwapFixture lab;
    std::string why;
    if (!lab.up(3, 64, why)) GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    ASSERT_EQ(lab.holders.size(), 3u);

    std::vector<long> before;
    for (const SwapHolder& h : lab.holders) before.push_back(kernel_vmswap(h.pid));
    ProcessResult run = run_process({pagelore_binary(), "--logic", "run", "-n", "100"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    for (std::size_t i = 0; i < lab.holders.size(); ++i) {
        const SwapHolder& h = lab.holders[i];
        long after = kernel_vmswap(h.pid);
        std::string expected_name = h.name.substr(0, h.name.find(' '));  // cut at the first blank
        expected_name.resize(20, ' ');
        std::string name;
        long kb = reported_kb(run.out, h.pid, name);
        ASSERT_GE(kb, 0) << "no row for " << h.pid << " (" << h.name << ") in\n" << run.out;
        EXPECT_EQ(name, expected_name);
        // VmSwap may move a little between our reads and the program's; it must lie between them.
        EXPECT_GE(kb, std::min(before[i], after)) << h.name;
        EXPECT_LE(kb, std::max(before[i], after)) << h.name;
        EXPECT_GT(kb, 0) << h.name;
    }
}

TEST(RealSwap, ChildrenShareTheirParentsSwappedPages) {
    SwapFixture lab;
    std::string why;
    if (!lab.up(1, 32, why, 3))
        GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    ASSERT_EQ(lab.holders.size(), 4u);
    // Each of the four shows the shared pages in full.
    long parent = kernel_vmswap(lab.holders[0].pid);
    EXPECT_GT(parent, 4 * 1024);
    for (const SwapHolder& child : lab.holders) {
        EXPECT_EQ(read_text_file("/proc/" + std::to_string(child.pid) + "/comm"),
                  lab.holders[0].name + "\n");
        EXPECT_GT(kernel_vmswap(child.pid), parent / 2) << child.pid;
    }
}

// Another process keeps the machine's swap fixture lock: a real-swap test says once what it
// waits for and, when the wait runs out, skips with the reason instead of failing or hanging.
TEST(RealSwap, AFixtureWaitingTooLongForItsTurnSkipsSayingWhy) {
    if (geteuid() != 0) GTEST_SKIP() << "the fixture needs root before it looks at the lock";
    const std::string lock = "/run/lock/pagelore-swap-fixture.lock";
    int locked[2], release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t keeper = fork();
    ASSERT_GE(keeper, 0);
    if (keeper == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(locked[0]);
        close(release[1]);
        int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        if (write(locked[1], "x", 1) != 1) _exit(1);
        char byte;
        while (read(release[0], &byte, 1) > 0) {}
        _exit(0);
    }
    close(locked[1]);
    close(release[0]);
    // The keeper itself waits its turn behind the fixtures of tests running beside this one.
    pollfd turn = {locked[0], POLLIN, 0};
    char byte = 0;
    bool kept = poll(&turn, 1, 600000) == 1 && read(locked[0], &byte, 1) == 1;
    // The verdict comes from the report file: ctest would take the skip marker in this test's
    // own output for a skip of its own.
    TempDir dir;
    const std::string xml = dir / "verdict.xml";
    ProcessResult run;
    if (kept) {
        ProcessOptions options;
        options.set_env = {"PAGELORE_SWAP_FIXTURE_WAIT=0.2"};
        run = run_process({test_binary(), "--gtest_output=xml:" + xml,
                           "--gtest_filter=RealSwap.ChildrenShareTheirParentsSwappedPages"},
                          options);
    } else {
        kill(keeper, SIGKILL);
    }
    close(release[1]);
    close(locked[0]);
    waitpid(keeper, nullptr, 0);
    if (!kept) GTEST_SKIP() << "could not take " << lock << " for the test";

    const std::string who = "another swap fixture, pid " + std::to_string(keeper) + " (swap_tests)";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "swap fixture: waiting up to 0.2 s for " + who + " to let go of " + lock + "\n");
    const std::string verdict = read_text_file(xml);
    EXPECT_NE(verdict.find(R"(<testcase name="ChildrenShareTheirParentsSwappedPages")"),
              std::string::npos)
        << verdict;
    EXPECT_NE(verdict.find(R"(status="run" result="skipped")"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find(who + " kept " + lock + " longer than 0.2 s"), std::string::npos)
        << verdict;
}