// The history when things go wrong: a record killed at any point, a full file system, and
// records and a history run at the same time.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "console/record_command.h"
#include "tests/history/history_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/small_fs.h"

namespace {

long long sample_count(const std::string& db) {
    return std::atoll(sqlite_shell(db, "SELECT count(*) FROM sample").c_str());
}

// A child that records again and again, saying on the pipe after each record that returned.
pid_t start_record_loop(HistoryTree& h, long long first, int& reader) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        for (long long k = first;; ++k) {
            if (h.record(day_start + k * 60).status != 0) _exit(3);
            if (write(fds[1], "r", 1) != 1) _exit(4);
        }
    }
    close(fds[1]);
    reader = fds[0];
    return pid;
}

TEST(HistoryFaults, AKilledRecordLeavesAnIntactDatabaseWithEveryReturnedSample) {
    HistoryTree h;
    for (int pid = 100; pid < 160; ++pid) h.hold(pid, "holder-" + std::to_string(pid), pid * 10);
    long long returned = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        int reader = -1;
        const pid_t child = start_record_loop(h, returned + round, reader);
        ASSERT_GT(child, 0);
        // Each round lets a different number of records return, then kills the next one
        // wherever it has got to.
        const int wanted = round % 7;
        int got = 0;
        char c;
        while (got < wanted && read(reader, &c, 1) == 1) ++got;
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (read(reader, &c, 1) == 1) ++got;  // those that returned before the kill
        close(reader);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the loop ended with " << WEXITSTATUS(status);
        returned += got;
        if (!path_exists(h.db)) {  // killed before its first record made the file
            ASSERT_EQ(returned, 0);
            continue;
        }
        ASSERT_EQ(sqlite_shell(h.db, "PRAGMA integrity_check"), "ok\n");
        const long long samples = sample_count(h.db);
        // Every returned record is there; the killed one is there whole or not at all.
        ASSERT_GE(samples, returned);
        ASSERT_LE(samples, returned + round + 1);
        ASSERT_EQ(sqlite_shell(h.db,
                               "SELECT count(*) FROM sample WHERE id NOT IN"
                               " (SELECT sample FROM holder GROUP BY sample"
                               " HAVING count(*) = 50)"),
                  "0\n");
    }
}

TEST(HistoryFaults, AFullFileSystemIsStatusOneAndTheDatabaseStaysAsItWas) {
    SmallFs fs("512k");
    if (fs.path.empty()) GTEST_SKIP() << fs.why;
    HistoryTree h;
    h.db = fs / "history.sqlite3";
    for (int pid = 100; pid < 400; ++pid)
        h.hold(pid, "a-rather-long-holder-name-" + std::to_string(pid), pid);
    ASSERT_EQ(h.record(day_start, {"-n", "1000"}).status, 0);
    fs.fill();
    RunResult r;
    long long before = 1;  // what slack the file system had left may still take a record
    for (int i = 1; i < 50 && r.status == 0; ++i) {
        r = h.record(day_start + i * 60, {"-n", "1000"});
        if (r.status == 0) ++before;
    }
    fs.free();
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].rfind("pagelore: error: ", 0), 0u) << r.messages[0];
    EXPECT_NE(r.messages[0].find(h.db), std::string::npos) << r.messages[0];
    EXPECT_EQ(sqlite_shell(h.db, "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(sample_count(h.db), before);
    // With room again the next record goes in.
    EXPECT_EQ(h.record(day_start + 3600, {"-n", "1000"}).status, 0);
    EXPECT_EQ(sample_count(h.db), before + 1);
}

TEST(HistoryFaults, TwoRecordsAndAHistoryAtOnceAllSucceed) {
    TempDir dir;
    const std::string db = dir / "history.sqlite3";
    const std::string binary = pagelore_binary();
    ASSERT_EQ(run_process({binary, "--logic", "record", "--db", db}).status, 0);
    for (int round = 0; round < 10; ++round) {
        std::vector<int> statuses =
            run_together({{binary, "--logic", "record", "--db", db},
                          {binary, "--logic", "record", "--db", db, "-n", "5"},
                          {binary, "--logic", "history", "--db", db, "--since", "-1h"}});
        EXPECT_EQ(statuses, (std::vector<int>{0, 0, 0})) << "round " << round;
    }
    EXPECT_EQ(sample_count(db), 21);
    EXPECT_EQ(sqlite_shell(db, "PRAGMA integrity_check"), "ok\n");
}

}  // namespace
