// Proportional swap and the summary against the real kernel: a parent and three children that
// share swapped pages, through the swap fixture and the real binary.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/other_user.h"
#include "tests/support/run_process.h"
#include "tests/support/swap_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Each report row's kB by pid, and whether the row ends in the " *" mark.
struct Row {
    long kb = -1;
    bool marked = false;
};

std::map<int, Row> report_rows(const std::string& report) {
    std::map<int, Row> rows;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 39 || line.compare(36, 3, " kB") != 0) continue;
        rows[std::stoi(line.substr(0, 6))] = {
            std::stol(line.substr(28, 8)),
            line.size() >= 2 && line.substr(line.size() - 2) == " *"};
    }
    return rows;
}

// The held kB of the group row whose key (the last column) is key; -1 when there is none.
long group_held_kb(const std::string& report, const std::string& key) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line))
        if (line.size() > key.size() &&
            line.compare(line.size() - key.size(), key.size(), key) == 0 &&
            line[line.size() - key.size() - 1] == ' ')
            return std::stol(line);
    return -1;
}

ProcessResult pagelore(const std::vector<std::string>& words) {
    std::vector<std::string> argv{pagelore_binary(), "--logic"};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_process(argv);
}

// The kB after label in text ("used " in "swap space: 100 kB, used 20 kB"); -1 when absent.
long kb_after(const std::string& text, const std::string& label) {
    std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::stol(text.substr(at + label.size()));
}

long meminfo_kb(const std::string& key) {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

// SwapPss summed over every process this test can read, as the kernel shows it now.
long swap_pss_sum() {
    long sum = 0;
    std::istringstream pids(run_process({"/bin/ls", "/proc"}).out);
    std::string pid;
    while (pids >> pid) {
        if (pid[0] < '0' || pid[0] > '9') continue;
        std::ifstream in("/proc/" + pid + "/smaps_rollup");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("SwapPss:", 0) == 0) sum += std::stol(line.substr(8));
    }
    return sum;
}

// Within a few percent, and a few pages for what moves between two reads.
void expect_close(long got, long want, const char* what) {
    EXPECT_LE(std::labs(got - want), want / 20 + 256) << what << ": " << got << " vs " << want;
}

}  // namespace

TEST(RealProportionalSwap, SharedPagesCountOnceWithPssAndFourTimesWithout) {
    SwapFixture lab;
    std::string why;
    if (!lab.up(1, 48, why, 3))
        GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    ASSERT_EQ(lab.holders.size(), 4u);
    const long one_copy = kernel_vmswap(lab.holders[0].pid);
    ASSERT_GT(one_copy, 16 * 1024);

    ProcessResult plain = pagelore({"run", "-n", "100000"});
    ProcessResult pss = pagelore({"run", "--pss", "-n", "100000"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(pss.status, 0) << pss.err;
    EXPECT_EQ(pss.err, "");
    std::map<int, Row> plain_rows = report_rows(plain.out), pss_rows = report_rows(pss.out);
    long plain_sum = 0, pss_sum = 0;
    for (const SwapHolder& h : lab.holders) {
        ASSERT_GT(plain_rows[h.pid].kb, 0) << h.pid << " missing from\n" << plain.out;
        ASSERT_GT(pss_rows[h.pid].kb, 0) << h.pid << " missing from\n" << pss.out;
        EXPECT_FALSE(pss_rows[h.pid].marked) << pss.out;
        plain_sum += plain_rows[h.pid].kb;
        pss_sum += pss_rows[h.pid].kb;
    }
    expect_close(plain_sum, 4 * one_copy, "the plain report");
    expect_close(pss_sum, one_copy, "--pss");
    EXPECT_EQ(pss.out.find("* VmSwap"), std::string::npos) << pss.out;

    // Their memory cgroup's row holds the same sums.
    ProcessResult plain_group = pagelore({"run", "--by", "cgroup", "-n", "100000"});
    ProcessResult pss_group = pagelore({"run", "--by", "cgroup", "--pss", "-n", "100000"});
    ASSERT_EQ(plain_group.status, 0) << plain_group.err;
    ASSERT_EQ(pss_group.status, 0) << pss_group.err;
    expect_close(group_held_kb(plain_group.out, lab.cgroup), 4 * one_copy, "--by cgroup");
    expect_close(group_held_kb(pss_group.out, lab.cgroup), one_copy, "--by cgroup --pss");
}

TEST(RealProportionalSwap, SummaryAgreesWithMeminfoAndTheSumOfSwapPss) {
    SwapFixture lab;
    std::string why;
    if (!lab.up(2, 32, why, 3))
        GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    const long used = meminfo_kb("SwapTotal") - meminfo_kb("SwapFree");
    const long pss = swap_pss_sum();
    ProcessResult summary = pagelore({"summary"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(summary.err, "");
    EXPECT_EQ(kb_after(summary.out, "swap space: "), meminfo_kb("SwapTotal")) << summary.out;
    expect_close(kb_after(summary.out, ", used "), used, "swap used");
    expect_close(kb_after(summary.out, ", proportional "), pss, "proportional");
    ASSERT_GT(pss, 2 * 16 * 1024);
    // The fixture's own swap file is one of the devices.
    EXPECT_NE(summary.out.find("\ndevice: /"), std::string::npos) << summary.out;
    EXPECT_EQ(summary.out.find("not available"), std::string::npos) << summary.out;
}

// Not root, the holders' smaps_rollup cannot be opened: their rows keep VmSwap, marked.
TEST(RealProportionalSwap, AnotherUsersProcessesFallBackToVmSwapMarked) {
    SwapFixture lab;
    std::string why;
    if (!lab.up(1, 32, why, 3))
        GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    TempDir out;
    ASSERT_EQ(chmod(out.path.c_str(), 0777), 0);
    const std::string saved = out / "report";
    int status = run_as_nobody([&] {
        ProcessResult r = pagelore({"run", "--pss", "-n", "100000"});
        std::ofstream(saved) << r.out;
        return r.status;
    });
    ASSERT_NE(status, -1) << "needs root to act as another user";
    ASSERT_EQ(status, 0);
    const std::string report = read_text_file(saved);
    std::map<int, Row> rows = report_rows(report);
    for (const SwapHolder& h : lab.holders) {
        EXPECT_TRUE(rows[h.pid].marked) << h.pid << " in\n" << report;
        // VmSwap is what the row shows: the kernel's number, not a share of it.
        EXPECT_GT(rows[h.pid].kb, kernel_vmswap(lab.holders[0].pid) / 2) << report;
    }
    EXPECT_NE(report.find("\n* VmSwap, not proportional: smaps_rollup could not be read ("),
              std::string::npos)
        << report;
}
