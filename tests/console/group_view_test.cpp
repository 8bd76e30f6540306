// The grouped views (--by cgroup, user, name) on fixture trees standing in for /proc and
// /sys/fs/cgroup: exact text of each view on v2, v1 and hybrid hosts, the kernel's charge,
// ranking, -n, processes gone mid-scan, unreadable cgroup files, the group trend across runs,
// and the errors through the real binary.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/metrics_command.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/run_process.h"

namespace {

// A host: its process table, its cgroup file system and a HOME for the caches.
struct Host {
    ProcTree proc;
    TempDir cgroup;
    TempDir home;
    HostRoots roots() const {
        HostRoots r;
        r.proc = proc.root();
        r.cgroup = cgroup.path;
        return r;
    }
    RunResult run(const std::vector<std::string>& args) {
        ScopedEnv env("HOME", home.path.c_str());
        return run_console_on(args, roots());
    }
};

const std::string total = "total swap in use by processes: 10150 kB (6 processes using swap)\n";

// The same six holders on each kind of host; line is how /proc/<pid>/cgroup names their cgroup
// there. 105 is gone before its cgroup file is read; 106 holds no swap.
void add_holders(Host& host, const std::string& (*line)(const std::string& path)) {
    ProcTree& p = host.proc;
    p.add_holder("101", "postgres", "3000", 0, line("/system.slice/postgresql.service"));
    p.add_holder("102", "postgres", "2000", 0, line("/system.slice/postgresql.service"));
    p.add_holder("103", "web worker", "2500", 65534, line("/system.slice/nginx.service"));
    p.add_holder("104", "nginx", "2500", 4000001,
                 line("/user.slice/user-1000.slice/session-2.scope"));
    p.add_holder("105", "caf\xC3\xA9\xC2\x9B", "50", 0, "");
    p.add_holder("106", "idle", "0", 0, line("/"));
    p.add_holder("107", "\x1b]0;x\a", "100", 0, line("/user.slice/evil\x1b[31m"));
}

const std::string& v2_line(const std::string& path) {
    static std::string text;
    return text = "0::" + path + "\n";
}

const std::string& v1_line(const std::string& path) {
    static std::string text;
    return text = "12:pids:/other\n11:cpu,cpuacct:/elsewhere\n4:memory" + std::string(":") + path +
                  "\n1:name=systemd:/init.scope\n";
}

const std::string& hybrid_line(const std::string& path) {
    static std::string text;
    return text = "4:memory:" + path + "\n1:name=systemd:/init.scope\n0::/unified" + path + "\n";
}

// Charges of 6144 kB and 2500 kB; nginx.service has no charge file.
void add_v2_charges(Host& host) {
    write_text_file(host.cgroup / "cgroup.controllers", "cpu io memory pids\n");
    write_text_file(host.cgroup / "system.slice/postgresql.service/memory.swap.current",
                    "6291456\n");
    write_text_file(host.cgroup / "user.slice/user-1000.slice/session-2.scope/memory.swap.current",
                    "2560000\n");
}

std::string memory_stat(long swap_bytes, long total_swap_bytes) {
    return "cache 4096\nrss 8192\nswap " + std::to_string(swap_bytes) +
           "\nhierarchical_memory_limit 9223372036854771712\ntotal_cache 4096\ntotal_swap " +
           std::to_string(total_swap_bytes) + "\ntotal_unevictable 0\n";
}

void add_v1_charges(Host& host) {
    write_text_file(host.cgroup / "memory/system.slice/postgresql.service/memory.stat",
                    memory_stat(6291456, 6291456));
    write_text_file(host.cgroup / "memory/user.slice/user-1000.slice/session-2.scope/memory.stat",
                    memory_stat(2560000, 2560000));
}

const std::string cgroup_view =
    "   held kB  processes  charged kB  cgroup\n"
    "      5000          2        6144  /system.slice/postgresql.service\n"
    "      2500          1           -  /system.slice/nginx.service\n"
    "      2500          1        2500  /user.slice/user-1000.slice/session-2.scope\n"
    "       100          1           -  /user.slice/evil?[31m\n"
    "        50          1           -  ?\n";

}  // namespace

TEST(GroupView, CgroupViewOnEachKindOfHost) {
    struct Case {
        const char* kind;
        const std::string& (*line)(const std::string&);
        void (*charges)(Host&);
    } cases[] = {
        {"v2", v2_line, add_v2_charges},
        {"v1", v1_line, add_v1_charges},
        // Hybrid: the memory controller's hierarchy, not the unified one, names the cgroup.
        {"hybrid", hybrid_line,
         [](Host& host) {
             add_v1_charges(host);
             write_text_file(host.cgroup / "unified/cgroup.controllers", "\n");
         }},
    };
    for (const Case& c : cases) {
        Host host;
        add_holders(host, c.line);
        c.charges(host);
        RunResult r = host.run({"--by", "cgroup"});
        EXPECT_EQ(r.status, 0) << c.kind;
        EXPECT_TRUE(r.messages.empty()) << c.kind;
        EXPECT_EQ(r.output, total + cgroup_view) << c.kind;
    }
}

// The charge is read only where the mount table ties the kernel's paths to the mounted
// hierarchy: inside a cgroup namespace the host's hierarchy has the root "/..", and its /x is
// not ours.
TEST(GroupView, ChargesOnlyWhereTheMountHoldsThePath) {
    struct Case {
        const char* kind;
        const std::string& (*line)(const std::string&);
        void (*charges)(Host&);
        const char* mount_dir;  // the hierarchy's directory under the cgroup root
        const char* type;
    } kinds[] = {
        {"v2", v2_line, add_v2_charges, "", "cgroup2"},
        {"v1", v1_line, add_v1_charges, "/memory", "cgroup"},
    };
    const std::string no_charges =
        "   held kB  processes  charged kB  cgroup\n"
        "      5000          2           -  /system.slice/postgresql.service\n"
        "      2500          1           -  /system.slice/nginx.service\n"
        "      2500          1           -  /user.slice/user-1000.slice/session-2.scope\n"
        "       100          1           -  /user.slice/evil?[31m\n"
        "        50          1           -  ?\n";
    for (const Case& k : kinds) {
        struct Mount {
            std::string root, type, view;
        } mounts[] = {
            {"/", k.type, cgroup_view},
            {"/..", k.type, no_charges},
            {"/../../nsroot", k.type, no_charges},
            {"/", "tmpfs", no_charges},  // the hierarchy is not mounted there
            {"", "", no_charges},        // no line for it at all
        };
        for (const Mount& m : mounts) {
            Host host;
            add_holders(host, k.line);
            k.charges(host);
            std::string mountinfo = "25 1 0:23 / /sys rw - sysfs sysfs rw\n";
            if (!m.type.empty())
                mountinfo += "36 25 0:33 " + m.root + " " + host.cgroup.path + k.mount_dir +
                             " rw,relatime - " + m.type + " cgroup rw\n";
            host.proc.add_file("self/mountinfo", mountinfo);
            RunResult r = host.run({"--by", "cgroup"});
            EXPECT_EQ(r.output, total + m.view) << k.kind << " " << m.root << " " << m.type;
        }
    }

    // A mount of one cgroup below the root: the paths under it are found beneath the mount.
    Host host;
    host.proc.add_holder("1", "a", "300", 0, "0::/system.slice/a.service\n");
    host.proc.add_holder("2", "b", "200", 0, "0::/user.slice\n");
    write_text_file(host.cgroup / "cgroup.controllers", "memory\n");
    write_text_file(host.cgroup / "a.service/memory.swap.current", "4096\n");
    write_text_file(host.cgroup / "user.slice/memory.swap.current", "8192\n");
    host.proc.add_file("self/mountinfo", "36 25 0:33 /system.slice " + host.cgroup.path +
                                             " rw - cgroup2 cgroup2 rw\n");
    EXPECT_EQ(host.run({"--by", "cgroup"}).output,
              "total swap in use by processes: 500 kB (2 processes using swap)\n"
              "   held kB  processes  charged kB  cgroup\n"
              "       300          1           4  /system.slice/a.service\n"
              "       200          1           -  /user.slice\n"
              // The mount's own user.slice, below its root, is another cgroup.
              "         0          0           8  /system.slice/user.slice\n");
}

TEST(GroupView, UserAndNameViewsAndTopN) {
    Host host;
    add_holders(host, v2_line);
    add_v2_charges(host);
    // A process gone once the scan has read its status: the scan reads 0108/status, and a
    // file read after it would look in 108/, which does not exist. Its user and name are what
    // the scan read; only its cgroup is lost.
    host.proc.add_holder("0108", "late", "7", 0, "");
    const std::string total7 =
        "total swap in use by processes: 10157 kB (7 processes using swap)\n";
    struct Case {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"--by", "user"},
         total7 + "   held kB  processes  user\n"
                  "      5157          5  root\n"
                  "      2500          1  4000001\n"  // no password entry: the number
                  "      2500          1  nobody\n"},
        {{"--by", "name", "-n", "100"},
         total7 + "   held kB  processes  name\n"
                  "      5000          2  postgres\n"
                  "      2500          1  nginx\n"
                  "      2500          1  web worker\n"
                  "       100          1  ?]0;x?\n"
                  "        50          1  caf\xC3\xA9??\n"
                  "         7          1  late\n"},
        {{"--by", "name", "-n", "2"},
         total7 + "   held kB  processes  name\n"
                  "      5000          2  postgres\n"
                  "      2500          1  nginx\n"},
        {{"--by", "cgroup", "-n", "0"}, total7},
        {{"--by", "user", "-n", "-3"}, total7},
        {{"--by", "process", "-n", "1"}, total7 + "   101 postgres                 3000 kB\n"},
        {{"--by", "user", "--by", "process", "-n", "1"},
         total7 + "   101 postgres                 3000 kB\n"},
    };
    for (const Case& c : cases) {
        RunResult r = host.run(c.args);
        EXPECT_EQ(r.status, 0) << c.args[1];
        EXPECT_EQ(r.output, c.output) << c.args[1];
    }
}

// A group that ended ranks below every group that holds swap: -n must not cut it off, or no
// run would ever show it (the cache that follows no longer holds it).
TEST(GroupView, GoneGroupsAreShownWhateverNIs) {
    Host host;
    add_holders(host, v2_line);
    host.run({"--by", "cgroup", "--trend"});
    host.proc.add_holder("104", "nginx", "0", 4000001,
                         v2_line("/user.slice/user-1000.slice/session-2.scope"));
    host.proc.add_holder("107", "\x1b]0;x\a", "0", 0, v2_line("/user.slice/evil\x1b[31m"));
    const std::string gone =
        "         0          0           -  gone            "
        "/user.slice/user-1000.slice/session-2.scope\n"
        "         0          0           -  gone            /user.slice/evil?[31m\n";
    RunResult text = host.run({"--by", "cgroup", "--trend", "-n", "1"});
    EXPECT_EQ(text.output,
              "total swap in use by processes: 7550 kB (4 processes using swap)\n"
              "   held kB  processes  charged kB  change          cgroup\n"
              "      5000          2           -  =               "
              "/system.slice/postgresql.service\n" +
                  gone);
    // Then gone for good; and -n 0 still shows a group that ended.
    host.run({"--by", "cgroup", "--trend"});
    host.proc.add_holder("103", "web worker", "0", 65534, v2_line("/system.slice/nginx.service"));
    RunResult none = host.run({"--by", "cgroup", "--trend", "-n", "0"});
    EXPECT_EQ(none.output,
              "total swap in use by processes: 5050 kB (3 processes using swap)\n"
              "   held kB  processes  charged kB  change          cgroup\n"
              "         0          0           -  gone            /system.slice/nginx.service\n");
    host.run({"--by", "cgroup", "--trend"});
    host.proc.add_holder("102", "postgres", "0", 0, v2_line("/system.slice/postgresql.service"));
    RunResult json = host.run({"--by", "cgroup", "--trend", "--json", "-n", "1"});
    EXPECT_NE(json.output.find("{\"key\":\"/system.slice/postgresql.service\",\"held_kb\":3000"),
              std::string::npos)
        << json.output;
    EXPECT_NE(json.output.find("\"rows\":[{\"key\":\"/system.slice/postgresql.service\""),
              std::string::npos)
        << json.output;
}

// A process really named "?" is not one of the processes that ended before their key was
// read: two rows, and JSON tells them apart (null for the vanished).
TEST(GroupView, ARealQuestionMarkNameKeepsItsOwnRow) {
    Host host;
    host.proc.add("108", "Uid:\t0\t0\t0\t0\nVmSwap:\t7 kB\n");  // a status without a name
    host.proc.add_holder("109", "?", "20", 0, "");
    RunResult text = host.run({"--by", "name"});
    EXPECT_EQ(text.output,
              "total swap in use by processes: 27 kB (2 processes using swap)\n"
              "   held kB  processes  name\n"
              "        20          1  ?\n"
              "         7          1  ?\n");
    RunResult json = host.run({"--by", "name", "--json"});
    EXPECT_NE(json.output.find("[{\"key\":\"?\",\"held_kb\":20,\"processes\":1},"
                               "{\"key\":null,\"held_kb\":7,\"processes\":1}]"),
              std::string::npos)
        << json.output;
    // Each keeps its own trend.
    host.run({"--by", "name", "--trend"});
    RunResult again = host.run({"--by", "name", "--trend"});
    EXPECT_EQ(again.output.find("new"), std::string::npos) << again.output;
}

TEST(GroupView, NothingInSwapGivesTheTotalAndTheColumnLine) {
    Host host;
    host.proc.add_holder("1", "init", "0", 0, "0::/init.scope\n");
    RunResult r = host.run({"--by", "cgroup"});
    EXPECT_EQ(r.output,
              "total swap in use by processes: 0 kB (0 processes using swap)\n"
              "   held kB  processes  charged kB  cgroup\n");
}

// A key longer than a row shows is cut, then masked: half of a C1 control cut off is no
// control, and the row still ends in its newline.
TEST(GroupView, LongKeysAreCutToTheirShownLength) {
    Host host;
    std::string path = "/" + std::string(4094, 'a') + "\xC2\x9B" + "tail";
    host.proc.add_holder("1", "a", "10", 0, "0::" + path + "\n");
    host.proc.add_holder("2", "b", "5", 0, "0::/short\xC2\x9B\n");
    RunResult r = host.run({"--by", "cgroup"});
    EXPECT_EQ(r.output,
              "total swap in use by processes: 15 kB (2 processes using swap)\n"
              "   held kB  processes  charged kB  cgroup\n"
              "        10          1           -  " +
                  path.substr(0, 4096) +
                  "\n"
                  "         5          1           -  /short??\n");
}

// Charge files that are not there to read: a missing cgroup file system, a directory where
// the file should be, a FIFO (which must not hang the run), a file without the line, a path
// out of the cgroup root. The rows come all the same, with the charge unknown.
TEST(GroupView, UnreadableChargesShowADash) {
    Host host;
    // The cgroup root one level down, so that a path with ".." could reach a file beside it.
    HostRoots roots = host.roots();
    roots.cgroup = host.cgroup / "root";
    write_text_file(roots.cgroup + "/cgroup.controllers", "memory\n");
    host.proc.add_holder("201", "a", "400", 0, "0::/dir\n");
    host.proc.add_holder("202", "b", "300", 0, "0::/fifo\n");
    host.proc.add_holder("203", "c", "200", 0, "0::/empty\n");
    host.proc.add_holder("204", "d", "100", 0, "0::/../outside\n");
    host.proc.add_holder("205", "e", "50", 0, "1:memory:/no-unified-line\n");
    ASSERT_EQ(mkdir((roots.cgroup + "/dir").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((roots.cgroup + "/dir/memory.swap.current").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((roots.cgroup + "/fifo").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((roots.cgroup + "/fifo/memory.swap.current").c_str(), 0600), 0);
    write_text_file(roots.cgroup + "/empty/memory.swap.current", "");
    write_text_file(host.cgroup / "outside/memory.swap.current", "1024\n");
    ScopedEnv env("HOME", host.home.path.c_str());
    const std::string rows =
        "total swap in use by processes: 1050 kB (5 processes using swap)\n"
        "   held kB  processes  charged kB  cgroup\n"
        "       400          1           -  /dir\n"
        "       300          1           -  /fifo\n"
        "       200          1           -  /empty\n"
        "       100          1           -  /../outside\n";
    RunResult r = run_console_on({"--by", "cgroup"}, roots);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.output, rows + "        50          1           -  ?\n");

    // Without a cgroup file system there is no cgroup.controllers: the memory hierarchy's line
    // names the cgroup, and the others fall back to their unified line.
    roots.cgroup = host.cgroup / "missing";
    r = run_console_on({"--by", "cgroup"}, roots);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.output, rows + "        50          1           -  /no-unified-line\n");
}

TEST(GroupView, TrendComparesWithTheLastRunOfTheSameKey) {
    Host host;
    add_holders(host, v2_line);
    add_v2_charges(host);
    std::string process_cache = host.home / ".cache/quarry/pagelore.cache";
    write_text_file(process_cache, "101 1\n");

    RunResult first = host.run({"--by", "cgroup", "--trend"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.output,
              total +
                  "   held kB  processes  charged kB  change          cgroup\n"
                  "      5000          2        6144  new             "
                  "/system.slice/postgresql.service\n"
                  "      2500          1           -  new             /system.slice/nginx.service\n"
                  "      2500          1        2500  new             "
                  "/user.slice/user-1000.slice/session-2.scope\n"
                  "       100          1           -  new             /user.slice/evil?[31m\n"
                  "        50          1           -  new             ?\n");
    EXPECT_EQ(read_text_file(host.home / ".cache/quarry/pagelore.cgroup.cache"),
              "5000 /system.slice/postgresql.service\n"
              "2500 /system.slice/nginx.service\n"
              "2500 /user.slice/user-1000.slice/session-2.scope\n"
              "100 /user.slice/evil\x1b[31m\n"
              "50 \\0\n");

    // postgres grows, nginx.service shrinks, the session's process ends (its charge stays: the
    // row keeps its charge and shows what it no longer holds), a new service starts.
    host.proc.add_holder("101", "postgres", "4000", 0, v2_line("/system.slice/postgresql.service"));
    host.proc.add_holder("103", "web worker", "1500", 65534,
                         v2_line("/system.slice/nginx.service"));
    host.proc.add_holder("104", "nginx", "0", 4000001,
                         v2_line("/user.slice/user-1000.slice/session-2.scope"));
    host.proc.add_holder("109", "redis", "800", 0, v2_line("/system.slice/redis.service"));
    RunResult second = host.run({"--by", "cgroup", "--trend"});
    EXPECT_EQ(second.output,
              "total swap in use by processes: 8450 kB (6 processes using swap)\n"
              "   held kB  processes  charged kB  change          cgroup\n"
              "      6000          2        6144  \xE2\x96\xB2 +1000 kB      "
              "/system.slice/postgresql.service\n"
              "         0          0        2500  \xE2\x96\xBC -2500 kB      "
              "/user.slice/user-1000.slice/session-2.scope\n"
              "      1500          1           -  \xE2\x96\xBC -1000 kB      "
              "/system.slice/nginx.service\n"
              "       800          1           -  new             /system.slice/redis.service\n"
              "       100          1           -  =               /user.slice/evil?[31m\n"
              "        50          1           -  =               ?\n");
    // Then the cgroup is removed with its charge.
    ASSERT_EQ(std::remove((host.cgroup / "user.slice/user-1000.slice/session-2.scope/"
                                         "memory.swap.current")
                              .c_str()),
              0);
    RunResult gone = host.run({"--by", "cgroup", "--trend", "-n", "1"});
    EXPECT_EQ(gone.output,
              "total swap in use by processes: 8450 kB (6 processes using swap)\n"
              "   held kB  processes  charged kB  change          cgroup\n"
              "      6000          2        6144  =               "
              "/system.slice/postgresql.service\n"
              "         0          0           -  gone            "
              "/user.slice/user-1000.slice/session-2.scope\n");
    // Gone once: the next run no longer knows the group.
    RunResult third = host.run({"--by", "cgroup", "--trend", "-n", "100"});
    EXPECT_EQ(third.output.find("gone"), std::string::npos) << third.output;

    // Each key has its cache; the per-process one is left alone.
    RunResult names = host.run({"--by", "name", "--trend", "-n", "1"});
    EXPECT_EQ(names.output,
              "total swap in use by processes: 8450 kB (6 processes using swap)\n"
              "   held kB  processes  change          name\n"
              "      6000          2  new             postgres\n");
    EXPECT_EQ(read_text_file(process_cache), "101 1\n");
    EXPECT_TRUE(path_exists(host.home / ".cache/quarry/pagelore.name.cache"));
    EXPECT_FALSE(path_exists(host.home / ".cache/quarry/pagelore.user.cache"));

    // The selftest of a grouped run makes its round trip through the group cache.
    RunResult selftest = host.run({"--by", "user", "--selftest", "-n", "0"});
    EXPECT_EQ(selftest.output,
              "total swap in use by processes: 8450 kB (6 processes using swap)\n"
              "selftest: ok (6 swap users, total 8450 kB, cache " +
                  host.home.path + "/.cache/quarry/pagelore.user.cache)\n");
    EXPECT_EQ(read_text_file(process_cache), "101 1\n");
}

TEST(GroupView, RefusedGroupCacheIsNeverFollowed) {
    Host host;
    host.proc.add_holder("1", "a", "10", 0, "0::/a\n");
    std::string dir = host.home / ".cache/quarry";
    write_text_file(host.home / "elsewhere", "10 /a\n");
    ASSERT_EQ(mkdir((host.home / ".cache").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(symlink((host.home / "elsewhere").c_str(), (dir + "/pagelore.cgroup.cache").c_str()),
              0);
    RunResult r = host.run({"--by", "cgroup", "--trend"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              "total swap in use by processes: 10 kB (1 processes using swap)\n"
              "   held kB  processes  charged kB  change          cgroup\n"
              "        10          1           -  new             /a\n");
    EXPECT_EQ(r.messages, std::vector<std::string>{"pagelore: error: trend cache " + dir +
                                                   "/pagelore.cgroup.cache not used: it is a "
                                                   "symbolic link"});
    EXPECT_EQ(read_text_file(host.home / "elsewhere"), "10 /a\n");
}

TEST(GroupViewBinary, ByErrorsNameTheKeys) {
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"--by"}, "pagelore: error: --by needs a key (cgroup, user, name or process)\n"},
        {{"-n", "3", "--by"},
         "pagelore: error: --by needs a key (cgroup, user, name or process)\n"},
        {{"--by", "pid"},
         "pagelore: error: invalid --by 'pid' (want cgroup, user, name or process)\n"},
        {{"--by", "Cgroup"},
         "pagelore: error: invalid --by 'Cgroup' (want cgroup, user, name or process)\n"},
        {{"--by", ""}, "pagelore: error: invalid --by '' (want cgroup, user, name or process)\n"},
        {{"--by=cgroup"}, "pagelore: unknown option --by=cgroup\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{pagelore_binary(), "--logic", "run"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        ProcessResult r = run_process(argv);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    ProcessResult ok =
        run_process({pagelore_binary(), "--logic", "run", "--by", "user", "-n", "1"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("\n   held kB  processes  user\n"), std::string::npos) << ok.out;
}

// Every charged cgroup is a row, with its own charge only: a v1 parent's total_swap and a v2
// parent's memory.swap.current count its child's too, which the child's row already shows. A
// cgroup without a holder ranks by its charge; one removed between the listing and the read
// (its directory left, its file gone) is no row.
TEST(GroupView, EveryChargedCgroupOnceWithItsOwnCharge) {
    struct Case {
        const char* kind;
        std::string line;
        void (*charges)(Host&);
    } cases[] = {
        {"v1", "4:memory:/app\n",
         [](Host& host) {
             write_text_file(host.cgroup / "memory/app/memory.stat",
                             memory_stat(300 * 1024, 708 * 1024));
             write_text_file(host.cgroup / "memory/app/child/memory.stat",
                             memory_stat(408 * 1024, 408 * 1024));
             write_text_file(host.cgroup / "memory/shm-only/memory.stat",
                             memory_stat(34276 * 1024, 34276 * 1024));
             write_text_file(host.cgroup / "memory/idle/memory.stat", memory_stat(0, 0));
             ASSERT_EQ(mkdir((host.cgroup / "memory/removed").c_str(), 0755), 0);
         }},
        {"v2", "0::/app\n",
         [](Host& host) {
             write_text_file(host.cgroup / "cgroup.controllers", "memory\n");
             write_text_file(host.cgroup / "app/memory.swap.current", "725000\n");
             write_text_file(host.cgroup / "app/child/memory.swap.current", "417792\n");
             write_text_file(host.cgroup / "shm-only/memory.swap.current", "35098624\n");
             write_text_file(host.cgroup / "idle/memory.swap.current", "0\n");
             ASSERT_EQ(mkdir((host.cgroup / "removed").c_str(), 0755), 0);
             // Its child's charge is no more than what was read of it: never below 0.
             write_text_file(host.cgroup / "removed/late/memory.swap.current", "4096\n");
         }},
    };
    for (const Case& c : cases) {
        Host host;
        host.proc.add_holder("1", "app", "200", 0, c.line);
        // Below a cgroup charged with nothing, nothing is charged: not listed, yet known.
        host.proc.add_holder("2", "idle", "100", 0,
                             c.line.substr(0, c.line.rfind(':') + 1) + "/idle/inner\n");
        c.charges(host);
        RunResult r = host.run({"--by", "cgroup"});
        std::string late = c.kind == std::string("v2") ? "         0          0           4  "
                                                         "/removed/late\n"
                                                       : "";
        EXPECT_EQ(r.output,
                  "total swap in use by processes: 300 kB (2 processes using swap)\n"
                  "   held kB  processes  charged kB  cgroup\n"
                  "         0          0       34276  /shm-only\n"
                  "         0          0         408  /app/child\n"
                  "       200          1         300  /app\n"
                  "       100          1           0  /idle/inner\n" +
                      late)
            << c.kind;
        ScopedEnv env("HOME", host.home.path.c_str());
        RunResult metrics = run_metrics_on({}, host.roots());
        for (const char* series : {"pagelore_cgroup_swap_charged_bytes{cgroup=\"/app\"} 307200\n",
                                   "pagelore_cgroup_swap_charged_bytes{cgroup=\"/app/child\"} "
                                   "417792\n",
                                   "pagelore_cgroup_swap_bytes{cgroup=\"/shm-only\"} 0\n"})
            EXPECT_NE(metrics.output.find(series), std::string::npos) << metrics.output;
    }
}
