// The activity report on two fixture readings: the wait between them rewrites the trees, the
// clock and delay accounting's answers are the test's own. Exact text of the host line, the
// rows and their ranking, each "-" form and closing line, the quiet interval, the groups with
// v1 and v2 cgroup files, JSON the schema takes, and the options through the real binary.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "console/activity_command.h"
#include "console/metrics_command.h"
#include "tests/support/json_documents.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/run_process.h"

namespace {

// A stat line with this many major faults (field 12) and this start time (field 22).
std::string stat_with(int pid, unsigned long long faults, long long start) {
    // Field 12 is majflt and field 22 is starttime in clock ticks since boot, so inserting or
    // dropping a value before either would shift what the reader picks up. The name here is
    // "holder" for every pid while the reports print p201 and so on, so the printed name does not
    // come from this file.
    const std::string id = std::to_string(pid);
    return id + " (holder) S 1 " + id + " " + id + " 0 -1 4194560 1822 0 " +
           std::to_string(faults) + " 0 31 9 0 0 20 0 1 0 " + std::to_string(start) +
           " 12754944 1280 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 0 17 3 0 0 0 0 0 0 0\n";
}

// One process as a reading sees it; absent from a reading when gone.
struct Seen {
    long swap_kb;
    // Used twice: as majflt in the stat line, and as the block I/O count in the delay answer when
    // kept is true.
    unsigned long long faults;
    // In ticks since boot at 100 a second: 500 is 5 s after boot, long before the first reading,
    // while 100050 is 1000.50 s, between the readings at 1000.00 and 1005.00.
    long long start;
    bool delays = true;  // delay accounting answers for it
    bool kept = true;    // and has kept its numbers: it waited on block I/O for its faults
    unsigned long long swapins = 0, swapin_ns = 0, thrashing_ns = 0;
    std::string cgroup = "/";
    long uid = 0;
};

struct Reading {
    std::map<int, Seen> processes;
    // Counted in pages, unlike swap_free: the step from 1000 to 2250 is 1250 pages in 5 s, so 250
    // pages or 1000 kB a second with 4 kB pages.
    unsigned long long pswpin = 1000, pswpout = 500;
    // In kB, out of the fixed SwapTotal of 100000 that write() puts in meminfo, so 90000 free
    // means 10000 used.
    long swap_free = 90000;
    std::string pressure =
        "some avg10=12.34 avg60=1.00 avg300=0.50 total=900000\n"
        "full avg10=5.00 avg60=0.40 avg300=0.20 total=400000\n";
    double uptime = 1000.00;                          // seconds; ticks are 100 a second
    // Written when the reading is put in place and not removed by a later one, so a file that only
    // the first reading lists is still there at the second.
    std::map<std::string, std::string> cgroup_files;  // under the cgroup tree
};

struct Activity : SchemaCheckedTest {
    ProcTree proc;
    TempDir cgroup;
    std::string task_delayacct = "1\n";
    // When false, run() leaves ask_delays unset, which the report takes as a kernel without
    // taskstats; this differs from refuse, where the question is asked and answered with an error.
    bool ask = true;
    int refuse = 0;                   // the error delay accounting answers with, 0 none
    std::string cgroup_line = "0::";  // how /proc/<pid>/cgroup names the memory hierarchy
    Reading first, second;
    // Set by write() to the reading now on disk, so that the fake delay accounting answers from
    // the same moment as the files. It points at first or second and must not outlive them.
    const Reading* now_reading = nullptr;

    // Puts one reading on disk as the proc and cgroup files the code under test will read. It can
    // be repeated: files are written again with the reading's values, which is how later waits of
    // a run see no change.
    void write(const Reading& r) {
        // A process missing from this reading has gone: its directory with it.
        for (const Reading* other : {&first, &second})
            for (const auto& [pid, seen] : other->processes)
                if (!r.processes.count(pid))
                    std::filesystem::remove_all(proc.root() + "/" + std::to_string(pid));
        for (const auto& [pid, seen] : r.processes) {
            proc.add_holder(std::to_string(pid), "p" + std::to_string(pid),
                            std::to_string(seen.swap_kb), seen.uid,
                            cgroup_line + seen.cgroup + "\n");
            proc.add_file(std::to_string(pid) + "/stat", stat_with(pid, seen.faults, seen.start));
        }
        proc.add_file("vmstat", "nr_free_pages 100\npswpin " + std::to_string(r.pswpin) +
                                    "\npswpout " + std::to_string(r.pswpout) + "\n");
        proc.add_file("meminfo", "MemTotal: 8000000 kB\nSwapTotal: 100000 kB\nSwapFree: " +
                                     std::to_string(r.swap_free) + " kB\n");
        proc.add_file("pressure/memory", r.pressure);
        char uptime[64];
        // Two decimals, as the kernel prints uptime; std::to_string would give six.
        std::snprintf(uptime, sizeof uptime, "%.2f 4000.00\n", r.uptime);
        proc.add_file("uptime", uptime);
        proc.add_file("sys/kernel/task_delayacct", task_delayacct);
        for (const auto& [path, text] : r.cgroup_files)
            write_text_file(cgroup.path + "/" + path, text);
        now_reading = &r;
    }

    HostRoots roots() const {
        HostRoots h = proc.roots();
        h.cgroup = cgroup.path;
        return h;
    }

    // The reports of a run: the first reading at 100 s, each wait moves the clock 5 s on and
    // puts the second reading in place.
    std::vector<std::string> run(std::vector<std::string> args, int* status = nullptr) {
        // Has to come before the run starts: the first scan needs the files, and ask_delays
        // follows now_reading, which is null until a reading has been written.
        write(first);
        double clock = 100;
        std::vector<std::string> reports;
        ActivityEdges edges;
        // The edges capture local variables by reference, which holds because run_activity_with
        // finishes before this function returns. Time comes from this clock, so no test sleeps and
        // an interval is exactly 5 s.
        edges.now = [&] { return clock; };
        edges.wait = [&](double seconds) {
            clock += seconds;
            // Each wait writes the second reading, not only the first wait, so from the second
            // report on the readings are equal and the differences are 0.
            write(second);
            return true;
        };
        edges.emit = [&](const std::string& report, std::string&) {
            reports.push_back(report);
            return true;
        };
        if (ask)
            edges.ask_delays = [&](std::uint32_t tgid, TaskDelays& d, int& error) {
                auto found = now_reading->processes.find(static_cast<int>(tgid));
                // A refusal goes before the lookup, so with EPERM set no process gets an answer.
                // Otherwise a pid missing from the current reading gets ESRCH, as a process that
                // has ended would.
                if (refuse != 0 || found == now_reading->processes.end() || !found->second.delays) {
                    error = refuse != 0 ? refuse : ESRCH;
                    return TaskstatsReply::error;
                }
                d.tgid = tgid;
                d.version = 10;
                d.swapin_count = found->second.swapins;
                d.swapin_delay_ns = found->second.swapin_ns;
                // A process whose numbers are not kept answers 0 here while its stat line still
                // shows major faults. ProcessWhoseDelaysAreNotKept relies on that contradiction to
                // tell missing numbers from a true zero.
                d.blkio_count = found->second.kept ? found->second.faults : 0;
                d.thrashing = true;
                d.thrashing_delay_ns = found->second.thrashing_ns;
                return TaskstatsReply::stats;
            };
        // Put in front so that every test gets the 5 s its expected rates are worked out for,
        // while its own options follow.
        args.insert(args.begin(), {"--interval", "5"});
        RunResult result = run_activity_with(args, roots(), edges);
        if (status) *status = result.status;
        // The message is only evaluated when the expectation fails, so messages[0] is not read
        // from an empty vector.
        EXPECT_TRUE(result.messages.empty()) << result.messages[0];
        return reports;
    }

    // Six processes: 201 thrashes, 202 is idle, 203 grows, 204 started during the interval,
    // 205 ran before it but held no swap then, 206 has gone.
    void storm() {
        first.processes = {{201, {4000, 100, 500, true, true, 10, 0, 0}},
                           {202, {2000, 40, 500, true, true, 0, 0, 0}},
                           {203, {1000, 5, 500, true, true, 3, 0, 0}},
                           {205, {0, 30, 500, true, true, 0, 0, 0}},
                           {206, {500, 9, 500, true, true, 0, 0, 0}}};
        // Copies the whole reading, so pressure, cgroup files or anything else set on first before
        // storm() is carried into second, and earlier changes to second are dropped. Tests
        // therefore make their own changes after calling storm().
        second = first;
        second.processes.erase(206);
        // Over 5 s: 500 faults give 100.0 a second, 250 swap-ins give 50.0, 1.25 s of swap-in wait
        // is 25.0% of the interval and 0.5 s of thrashing is 10.0%.
        second.processes[201] = {3000, 600, 500, true, true, 260, 1250000000, 500000000};
        second.processes[203] = {3000, 5, 500, true, true, 3, 0, 0};
        // With a start time inside the interval, its totals can be counted from zero: 50 faults
        // give 10.0 a second, 20 swap-ins 4.0 and 0.5 s of wait 10.0%.
        second.processes[204] = {300, 50, 100050, true, true, 20, 500000000, 0};
        // It started before the first reading but has no earlier totals to subtract, so its 90
        // faults may be older than the interval. The report shows its swap change of +700 and "-"
        // for the rates.
        second.processes[205] = {700, 90, 500, true, true, 0, 0, 0};
        first.processes.erase(205);  // not a holder at the first reading: not in its scan
        second.pswpin = 2250;
        second.pswpout = 1750;
        second.swap_free = 88000;
        second.uptime = 1005.00;
    }
};

// Follows from storm(): 1250 pages each way in 5 s are 1000 kB/s, and used swap goes from 100000 -
// 90000 = 10000 kB to 100000 - 88000 = 12000 kB. The percentages are the avg10 values of the
// default pressure text.
const std::string host_line =
    "host over 5.0 s: swap-in 1000 kB/s, swap-out 1000 kB/s, swap used 12000 kB (+2000 kB), "
    "memory pressure some 12.34% full 5.00% (10 s)\n";
const std::string process_heading =
    "    pid name                   swap kB  change kB  majflt/s  swapin/s swapin wait "
    "thrashing\n";

// The order shows each key deciding in turn: 201 and 204 by wait (25% and 10%), then 203, 205 and
// 206 by change, as none of them has a fault rate above 0. 202 changed nothing and has no row. 206
// is gone, so it holds 0 and its change is the 500 kB it had.
TEST_F(Activity, RanksByWaitThenFaultsThenChange) {
    storm();
    EXPECT_EQ(run({})[0],
              host_line + process_heading +
                  "    201 p201                      3000      -1000     100.0      50.0       "
                  "25.0%     10.0%\n"
                  "    204 p204                       300       +300      10.0       4.0       "
                  "10.0%      0.0%\n"
                  "    203 p203                      3000      +2000       0.0       0.0        "
                  "0.0%      0.0%\n"
                  "    205 p205                       700       +700         -         -         "
                  "  -         -\n"
                  "    206 p206                         0       -500         -         -         "
                  "  -         -\n");
}

TEST_F(Activity, CutToTopNAndQuietInterval) {
    storm();
    std::string report = run({"-n", "1"})[0];
    // The substring runs to the end of the report, so this also proves that no row and no closing
    // line follows the first row.
    EXPECT_EQ(report.substr(report.find("\n    201")),
              "\n    201 p201                      3000"
              "      -1000     100.0      50.0       "
              "25.0%     10.0%\n");
    first.processes = {{202, {2000, 40, 500}}};
    // Uptime is now 1000.00 in both readings, yet the line still says 5.0 s: the length of the
    // interval comes from the injected clock. A change of zero is printed without a sign.
    second = first;
    EXPECT_EQ(run({})[0],
              "host over 5.0 s: swap-in 0 kB/s, swap-out 0 kB/s, swap used 10000 kB (0 kB), "
              "memory pressure some 12.34% full 5.00% (10 s)\n"
              "quiet: no process that holds swap faulted or changed its swap in the interval\n");
}

// Each way delay accounting cannot fill its columns: they show "-" and one line says why.
TEST_F(Activity, DelayColumnsThatCannotBeRead) {
    // The swap, change and fault columns keep their numbers, since they come from proc files; only
    // the three delay columns turn to "-".
    const std::string row =
        "    201 p201                      3000      -1000     100.0         -           -    "
        "     -\n";
    const struct {
        const char* setting;
        bool ask;
        int refuse;
        const char* note;
    } cases[] = {
        {"1\n", true, EPERM,
         "-: swap-ins and their wait need delay accounting, which only root or CAP_NET_ADMIN "
         "may read\n"},
        {"0\n", true, 0,
         "-: swap-ins and their wait need delay accounting, which is off; turn it on with: "
         "sysctl kernel.task_delayacct=1\n"},
        {"0\n", true, EPERM,
         "-: swap-ins and their wait need delay accounting, which only root or CAP_NET_ADMIN "
         "may read, and which is off; turn it on with: sysctl kernel.task_delayacct=1\n"},
        {"1\n", false, 0,
         "-: swap-ins and their wait need delay accounting, which this kernel does not offer "
         "(no taskstats)\n"},
    };
    // The second case answers every question normally, so the setting alone must be enough to
    // blank the columns. The third has both obstacles, and its one line has to name both.
    for (const auto& c : cases) {
        // Puts the readings back for each case; the three settings below are not part of a reading
        // and have to be assigned every time.
        storm();
        task_delayacct = c.setting;
        ask = c.ask;
        refuse = c.refuse;
        EXPECT_EQ(run({"-n", "1"})[0], host_line + process_heading + row + c.note) << c.note;
    }
}

// A process started while accounting was off: the kernel answers zeros for it forever.
TEST_F(Activity, ProcessWhoseDelaysAreNotKept) {
    // Block I/O counts of 0 stand beside 100 and then 600 major faults, so the answer succeeds but
    // cannot be true. Its zeros must show as "-" and not as 0.0.
    first.processes = {{201, {4000, 100, 500, true, false}}};
    second.processes = {{201, {3000, 600, 500, true, false}}};
    second.uptime = 1005;
    std::string report = run({})[0];
    EXPECT_NE(report.find("    201 p201                      3000      -1000     100.0         -"
                          "           -         -\n"
                          "-: delay accounting keeps no numbers for a process started while it "
                          "was off (1 shown)\n"),
              std::string::npos)
        << report;
}

TEST_F(Activity, HostFiguresMissing) {
    storm();
    // Only the second reading loses its pressure, and the line still shows "-": the figure is
    // taken from the end of the interval.
    second.pressure = "";
    // From 5000 down to 2250. Only swap-in becomes "-"; swap-out next to it keeps its 1000 kB/s,
    // so each counter is judged by itself.
    first.pswpin = 5000;  // the counter went back: not a rate
    const std::string report = run({"-n", "0"})[0];
    EXPECT_EQ(report.substr(0, report.find('\n') + 1),
              "host over 5.0 s: swap-in -, swap-out 1000 kB/s, swap used 12000 kB (+2000 kB), "
              "memory pressure -\n");
}

TEST_F(Activity, GroupsByUserAndName) {
    storm();
    // Set in both readings, so that no process moves from one user to another within the interval.
    for (auto* r : {&first, &second})
        for (auto& [pid, seen] : r->processes) seen.uid = pid == 201 || pid == 204 ? 0 : 65534;
    const std::string heading =
        "  swap kB  change kB  majflt/s  swapin/s swapin wait thrashing processes  ";
    std::string report = run({"--by", "user"})[0];
    // root sums 201 and 204: 3000 + 300 kB, -1000 + 300 change, 100 + 10 faults and 25% + 10%
    // wait. nobody has 202, 203, 205 and the ended 206, so 4 processes with +2000 + 700 - 500 =
    // +2200 kB. The unknown rates of 205 and 206 add nothing, and the sum is 0.0 and not "-".
    EXPECT_EQ(report.substr(host_line.size()),
              heading + "user\n" +
                  "     3300       -700     110.0      54.0       35.0%     10.0%         2  root\n"
                  "     5700      +2200       0.0       0.0        0.0%      0.0%         4  "
                  "nobody\n");
}

TEST_F(Activity, CgroupCountersOnV2AndV1) {
    storm();
    for (auto* r : {&first, &second})
        for (auto& [pid, seen] : r->processes)
            seen.cgroup = pid == 201 ? "/db.slice" : "/web.slice";
    // v2: the kernel's own swap counters (pages) and pressure; the web cgroup has no files.
    write_text_file(cgroup.path + "/cgroup.controllers", "memory\n");
    // With the second reading: 1250 pages in over 5 s are 1000 kB/s, 250 pages out are 200 kB/s
    // and 2500 faults are 500.0 a second. These belong to the cgroup as a whole and so differ from
    // the 100.0 that its one listed process adds up to.
    first.cgroup_files["db.slice/memory.stat"] =
        "anon 1\npgmajfault 1000\npswpin 100\npswpout 50\n";
    second.cgroup_files["db.slice/memory.stat"] =
        "anon 1\npgmajfault 3500\npswpin 1350\npswpout 300\n";
    // Present in the second reading only, which is enough because pressure is shown as it stands
    // and not as a difference.
    second.cgroup_files["db.slice/memory.pressure"] =
        "some avg10=40.00 avg60=1 avg300=1 total=5\nfull avg10=30.50 avg60=1 avg300=1 total=4\n";
    std::string report = run({"--by", "cgroup"})[0].substr(host_line.size());
    EXPECT_EQ(report,
              "  swap kB  change kB  majflt/s  swapin/s swapin wait thrashing processes cg in "
              "kB/s cg out kB/s cg majflt/s   some   full  cgroup\n"
              "     3000      -1000     100.0      50.0       25.0%     10.0%         1       "
              "1000         200       500.0 40.00% 30.50%  /db.slice\n"
              "     6000      +2500      10.0       4.0       10.0%      0.0%         5          "
              "-           -           -      -      -  /web.slice\n");

    // v1: memory.stat has the cgroup's own major faults but no swap counters, and no pressure.
    std::filesystem::remove(cgroup.path + "/cgroup.controllers");
    // The numbered memory hierarchy replaces the v2 form "0::", and the files move below memory/.
    // Both have to change together with the removal of cgroup.controllers.
    cgroup_line = "4:memory:";
    // pgmajfault rises by 50, which gives 10.0 a second, while total_pgmajfault falls from 99 to
    // 9. Reading the wrong one of the two could not give the expected number.
    first.cgroup_files = {{"memory/db.slice/memory.stat", "pgmajfault 10\ntotal_pgmajfault 99\n"}};
    second.cgroup_files = {{"memory/db.slice/memory.stat", "pgmajfault 60\ntotal_pgmajfault 9\n"}};
    report = run({"--by", "cgroup"})[0];
    EXPECT_NE(report.find("     3000      -1000     100.0      50.0       25.0%     10.0%         "
                          "1          -           -        10.0      -      -  /db.slice\n"),
              std::string::npos)
        << report;
}

TEST_F(Activity, CountGivesThatManyReportsAndJsonLines) {
    storm();
    std::vector<std::string> reports = run({"--count", "3", "--json", "--by", "name"});
    ASSERT_EQ(reports.size(), 3u);
    for (const std::string& r : reports) {
        // One document a line, so a reader can split the stream of reports at newlines.
        EXPECT_EQ(std::count(r.begin(), r.end(), '\n'), 1) << r;
        keep(r);
    }
    // The first interval is the storm, the later ones compare the second reading with itself.
    EXPECT_NE(reports[0].find("\"key\":\"p201\",\"processes\":1,\"swap_kb\":3000,"
                              "\"change_kb\":-1000,\"major_faults_per_second\":100,"
                              "\"swapins_per_second\":50,\"swapin_wait_share\":0.25,"
                              "\"thrashing_wait_share\":0.1}"),
              std::string::npos)
        << reports[0];
    EXPECT_NE(reports[1].find("\"active\":0,\"rows\":[]"), std::string::npos) << reports[1];
    for (const char* by : {"process", "cgroup"}) {
        // Starts each view from fresh readings, although run() itself leaves first and second
        // unchanged.
        storm();
        keep(run({"--json", "--by", by})[0]);
    }
    storm();
    // Without delay accounting the document lacks its swap-in and wait numbers, and that form has
    // to fit the schema too.
    ask = false;
    keep(run({"--json"})[0]);
}

TEST(ActivityOptions, RefusedThroughTheBinary) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--count", "-1"}, "pagelore: error: invalid --count '-1' (want 0 to 1000000000)\n"},
        {{"--count", "x"}, "pagelore: error: invalid --count 'x' (want 0 to 1000000000)\n"},
        {{"--count"}, "pagelore: error: --count needs a number of reports (0: until stopped)\n"},
        {{"--interval", "0"}, "pagelore: error: invalid --interval '0' (want seconds > 0)\n"},
        {{"--interval=nan"}, "pagelore: error: invalid --interval 'nan' (want seconds > 0)\n"},
        {{"--by", "pid"},
         "pagelore: error: invalid --by 'pid' (want cgroup, user, name or process)\n"},
        {{"--pss"}, "pagelore: error: unknown activity option --pss\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {pagelore_binary(), "--logic", "activity"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult r = run_process(argv);
        // Status 2 with nothing on standard output: a wrong option is refused before any report is
        // printed.
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
}

// SIGINT while --count 0 runs: status 0, every report whole, nothing after the last.
TEST(ActivitySignal, EndsBetweenReports) {
    for (int signal_number : {SIGINT, SIGTERM}) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t child = fork();
        if (child == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            const std::string binary = pagelore_binary();
            execl(binary.c_str(), binary.c_str(), "--logic", "activity", "--count", "0",
                  "--interval", "0.05", "--json", static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit leaves without running the test program's exit
            // handlers or flushing its copied buffers a second time; 127 then fails the status
            // check.
            _exit(127);
        }
        // The parent must give up its write end, or the reads below would never see end of file
        // after the child exits.
        close(out[1]);
        std::string text;
        char buffer[4096];
        // Two whole reports have come: the run is in its loop.
        while (std::count(text.begin(), text.end(), '\n') < 2) {
            ssize_t got = read(out[0], buffer, sizeof buffer);
            // A return of 0 means the child ended before two reports came; stopping here avoids
            // looping forever on end of file.
            ASSERT_GT(got, 0);
            text.append(buffer, static_cast<std::size_t>(got));
        }
        kill(child, signal_number);
        // Drains the pipe before waitpid, because a child blocked on a full pipe could not finish
        // its report and exit.
        for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // WIFEXITED is the point: a process killed by the default action of the signal would fail
        // here, so the program has to catch it and return 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_EQ(text.back(), '\n');
        std::size_t begin = 0;
        // Checks the start of every line, and the newline check above covers the end of the last.
        // The 11 is the length of {"version": without escapes.
        for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
            EXPECT_EQ(text.compare(begin, 11, "{\"version\":"), 0) << text.substr(begin);
    }
}

}  // namespace

namespace {

// The metrics carry the same counters as they stand, for Prometheus to take rates of: here
// without delay accounting (off), so the kernel is never asked about the fixture's pids.
TEST_F(Activity, MetricsCarryTheCounters) {
    storm();
    for (auto& [pid, seen] : second.processes) seen.cgroup = pid == 201 ? "/db.slice" : "/";
    write_text_file(cgroup.path + "/cgroup.controllers", "memory\n");
    second.cgroup_files["db.slice/memory.stat"] = "pgmajfault 3500\npswpin 1350\npswpout 300\n";
    second.cgroup_files["db.slice/memory.pressure"] =
        "some avg10=40.00 avg60=1 avg300=1 total=2500000\n"
        "full avg10=30.50 avg60=1 avg300=1 total=1250000\n";
    task_delayacct = "0\n";
    // Written directly instead of through run(): metrics need a single reading and no interval, so
    // first is never put on disk.
    write(second);
    const std::string text = run_metrics_on({"-n", "2"}, roots()).output;
    // Values are totals, not rates: 600 faults for 201, and 1350 swap-ins still in pages. Pressure
    // totals are microseconds, so 2500000 becomes 2.500000 seconds. The TYPE line followed at once
    // by the next HELP line shows that swap-ins have no sample at all while accounting is off.
    for (const char* line : {
             "pagelore_process_major_faults_total{pid=\"201\",name=\"p201\"} 600\n",
             "pagelore_process_major_faults_total{pid=\"203\",name=\"p203\"} 5\n",
             "# TYPE pagelore_process_swapins_total counter\n"
             "# HELP pagelore_process_swapin_wait_seconds_total",
             "pagelore_cgroup_swapins_total{cgroup=\"/db.slice\"} 1350\n",
             "pagelore_cgroup_swapouts_total{cgroup=\"/db.slice\"} 300\n",
             "pagelore_cgroup_memory_stall_seconds_total{cgroup=\"/db.slice\",kind=\"some\"} "
             "2.500000\n",
             "pagelore_cgroup_memory_stall_seconds_total{cgroup=\"/db.slice\",kind=\"full\"} "
             "1.250000\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // Only the two largest holders (201 and 203, 3000 kB each) have series.
    EXPECT_EQ(text.find("pid=\"205\""), std::string::npos) << text;
    const std::string promtool = find_tool("promtool");
    // promtool is optional: on a machine without it the test ends here with the text checks above
    // done.
    if (promtool.empty()) return;
    ProcessOptions options;
    options.input = text;
    ProcessResult check = run_process({promtool, "check", "metrics"}, options);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
