// The activity report against the real kernel: a holder that reads its swapped pages back ranks
// first with major faults and, with delay accounting turned on for the test, a swap-in wait; an
// idle holder is left out; the host line agrees with /proc/vmstat; sysstat's pidstat sees the
// same faults; and another user sees the "-" columns and the line that says why.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/json_reader.h"
#include "tests/support/other_user.h"
#include "tests/support/run_process.h"
#include "tests/support/swap_fixture.h"

namespace {

const char* const delayacct = "/proc/sys/kernel/task_delayacct";

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// kernel.task_delayacct on while it lives, as it was after. The kernel keeps a process's
// delays only when it started with accounting on, so this comes before the holders.
struct DelayAccountingOn {
    std::string saved = read_text(delayacct);
    bool on = !saved.empty() && std::system("sysctl -q -w kernel.task_delayacct=1") == 0;
    ~DelayAccountingOn() {
        if (!saved.empty()) std::ofstream(delayacct) << saved;
    }
};

unsigned long long pswpin() {
    std::istringstream in(read_text("/proc/vmstat"));
    std::string name;
    unsigned long long value = 0;
    while (in >> name >> value)
        if (name == "pswpin") return value;
    return 0;
}

const JsonValue* row_of(const JsonValue& report, int pid) {
    for (const JsonValue& row : report.get("rows")->items)
        if (row.get("pid")->integer() == pid) return &row;
    return nullptr;
}

double number(const JsonValue* v) { return v && !v->is_null() ? std::atof(v->text.c_str()) : -1; }

// pidstat -r's majflt/s for pid over one interval of seconds: its "Average:" line.
double pidstat_faults(const std::string& pidstat, int pid, int seconds) {
    ProcessOptions options;
    options.set_env = {"LC_ALL=C", "S_TIME_FORMAT=ISO"};
    ProcessResult r = run_process(
        {pidstat, "-r", "-p", std::to_string(pid), std::to_string(seconds), "1"}, options);
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Average:", 0) != 0) continue;
        std::istringstream fields(line);
        std::string average, uid, id, minflt, majflt;
        fields >> average >> uid >> id >> minflt >> majflt;
        if (id == std::to_string(pid)) return std::atof(majflt.c_str());
    }
    return -1;
}

TEST(RealActivity, ThrashingHolderRanksFirstAndIdleOneIsLeftOut) {
    if (geteuid() != 0) GTEST_SKIP() << "the swap fixture and delay accounting need root";
    DelayAccountingOn accounting;
    if (!accounting.on) GTEST_SKIP() << "kernel.task_delayacct cannot be turned on here";
    SwapFixture busy, idle;
    busy.tag = std::to_string(getpid()) + "b";
    idle.tag = std::to_string(getpid()) + "i";
    std::string why;
    if (!busy.up(1, 48, why) || !idle.up(1, 16, why)) GTEST_SKIP() << why;
    const int reader = busy.holders[0].pid;
    ASSERT_EQ(kill(reader, SIGUSR1), 0);

    const unsigned long long before = pswpin();
    ProcessResult r = run_process(
        {pagelore_binary(), "--logic", "activity", "--interval", "1", "-n", "1000", "--json"});
    const unsigned long long after = pswpin();
    ASSERT_EQ(r.status, 0) << r.err;
    JsonValue report;
    std::string error;
    ASSERT_TRUE(parse_json(r.out, report, error)) << error << r.out;
    ASSERT_FALSE(report.get("rows")->items.empty()) << r.out;
    EXPECT_EQ(report.get("rows")->items[0].get("pid")->integer(), reader) << r.out;
    const JsonValue* row = row_of(report, reader);
    ASSERT_NE(row, nullptr) << r.out;
    EXPECT_GT(number(row->get("major_faults_per_second")), 0) << r.out;
    EXPECT_GT(number(row->get("swapin_wait_share")), 0) << r.out;
    EXPECT_EQ(row_of(report, idle.holders[0].pid), nullptr) << r.out;

    // The report's interval lies within the two reads of vmstat around the run.
    const double pages = number(report.get("host")->get("swapin_kb_per_second")) *
                         number(report.get("interval_seconds")) / (sysconf(_SC_PAGESIZE) / 1024);
    EXPECT_GT(pages, 0) << r.out;
    EXPECT_LE(pages, static_cast<double>(after - before) + 0.5) << r.out;

    // Another user may not ask delay accounting: the columns show "-" and one line says why.
    const int status = run_as_nobody([&] {
        ProcessResult text =
            run_process({pagelore_binary(), "--logic", "activity", "--interval", "0.5"});
        const std::string row_start = std::to_string(reader) + " ";
        const bool dashes = text.out.find(" -           -         -\n") != std::string::npos;
        const bool note =
            text.out.find(
                "-: swap-ins and their wait need delay accounting, which only root or "
                "CAP_NET_ADMIN may read\n") != std::string::npos;
        return text.status == 0 && text.out.find(row_start) != std::string::npos && dashes && note
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
}

// pidstat -r over the same seconds as the report: the same process's major faults per second,
// within what two samplers that do not start at the same instant can differ by.
TEST(RealActivity, MajorFaultsAgreeWithPidstat) {
    if (geteuid() != 0) GTEST_SKIP() << "the swap fixture needs root";
    const std::string pidstat = find_tool("pidstat");
    if (pidstat.empty()) GTEST_SKIP() << "pidstat is not installed (Debian package sysstat)";
    SwapFixture lab;
    std::string why;
    if (!lab.up(1, 48, why)) GTEST_SKIP() << why;
    const int reader = lab.holders[0].pid;
    ASSERT_EQ(kill(reader, SIGUSR1), 0);
    double theirs = -1;
    std::thread other([&] { theirs = pidstat_faults(pidstat, reader, 3); });
    ProcessResult r = run_process(
        {pagelore_binary(), "--logic", "activity", "--interval", "3", "-n", "1000", "--json"});
    other.join();
    ASSERT_EQ(r.status, 0) << r.err;
    JsonValue report;
    std::string error;
    ASSERT_TRUE(parse_json(r.out, report, error)) << error;
    const double ours = number(row_of(report, reader)->get("major_faults_per_second"));
    ASSERT_GT(theirs, 0) << "pidstat saw no faults";
    EXPECT_GT(ours, theirs * 0.7) << r.out;
    EXPECT_LT(ours, theirs * 1.3) << r.out;
}

}  // namespace
