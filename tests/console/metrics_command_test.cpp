// The metrics command: its usage errors through the real binary, the textfile it leaves for
// node_exporter, and its output checked by the real Prometheus tools.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "console/metrics_command.h"
#include "tests/support/other_user.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/run_process.h"

namespace {

// Puts the binary, --logic and the metrics command in front, so a test lists just the words that
// follow the command name.
std::vector<std::string> metrics_argv(const std::vector<std::string>& words) {
    std::vector<std::string> argv{pagelore_binary(), "--logic", "metrics"};
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}

// Leaves out . and .., so an empty result means an empty directory, or one that opendir could not
// open. The order is whatever readdir gives, which is why callers compare against no name or a
// single one.
std::vector<std::string> directory_names(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The text without its scan-duration line, which differs from run to run.
std::string without_duration(const std::string& text) {
    // The leading newline ties the match to the start of a line, so the # TYPE line for the same
    // metric, where the name comes after other words, is not taken for the sample.
    const std::string key = "\npagelore_scan_duration_seconds ";
    std::size_t at = text.find(key);
    if (at == std::string::npos) return text;
    // at + 1 keeps the newline that ends the line before, and the second search starts past it to
    // find the end of the duration line. "a 1\npagelore_scan_duration_seconds 0.2\nb 2\n" has at =
    // 3 and comes back as "a 1\nb 2\n".
    return text.substr(0, at + 1) + text.substr(text.find('\n', at + 1) + 1);
}

// Names a scraper has to take as they are: quotes, backslashes, controls, UTF-8.
void add_awkward_names(ProcTree& tree) {
    // The sizes are in units of 1024 bytes: 3000 here is expected as 3072000 in the output.
    tree.add_process(101, "quote\"d", "3000");
    tree.add_process(102, "back\\slash", "2000");
    // An escape and a bell, the shape of a terminal title sequence. The node_exporter test expects
    // "?]0;owned?", one question mark for each control byte.
    tree.add_process(103, "\x1b]0;owned\a", "1500");
    // Valid multi-byte UTF-8, which has to come through unchanged, unlike the two names after it.
    tree.add_process(104, "caf\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC", "1000");
    tree.add_process(105, "c1\xC2\x9B", "500");
    // The byte FF cannot occur in UTF-8, so this name is expected as "stray?".
    tree.add_process(106, "stray\xFF", "400");
    // Uses no swap, so the process count expected later is 6 although seven processes are added.
    tree.add_process(107, "idle", "0");
}

// The awkward names' process table with a cgroup file system: 101 in a cgroup with a quote
// in its name and a charge the kernel keeps for it, the others gone before their cgroup read.
struct AwkwardHost {
    ProcTree tree;
    TempDir cgroup;
    AwkwardHost() {
        add_awkward_names(tree);
        // In the 0:: form of cgroup v2 the path is relative to the cgroup root, so it must match
        // the directory that holds memory.swap.current below.
        write_text_file(tree.dir / "101/cgroup", "0::/quote\"d.service\n");
        write_text_file(cgroup / "cgroup.controllers", "memory\n");
        // The charge differs on purpose-built numbers: 4194304 here against 3072000 summed from
        // the process, so a mix-up of the two cgroup series would show.
        write_text_file(cgroup / "quote\"d.service/memory.swap.current", "4194304\n");
    }
    // Sets the process table and cgroup roots alone; whatever else HostRoots holds keeps its
    // default.
    HostRoots roots() const {
        HostRoots r;
        r.proc = tree.root();
        r.cgroup = cgroup.path;
        return r;
    }
};

}  // namespace

TEST(MetricsCommand, UsageErrorsAreStatusTwoWithNothingOnStdout) {
    TempDir tmp;
    write_text_file(tmp / "plain", "x");
    // A link planted where the file goes must not lead the write elsewhere.
    write_text_file(tmp / "planted/target", "theirs\n");
    ASSERT_EQ(symlink((tmp / "planted/target").c_str(), (tmp / "planted/pagelore.prom").c_str()),
              0);
    // The words go after the metrics command, and err is the whole of stderr, not a part of it.
    // The -n cases cover a missing value, no digits, one past the upper bound, a number too large
    // for 32 bits, a negative, trailing text and an empty word. A bad word is also tried after a
    // valid option, as in -n 3 bogus.
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"-n"}, "pagelore: error: -n needs a value (0 to 1000)\n"},
        {{"-n", "abc"}, "pagelore: error: invalid -n 'abc' (want 0 to 1000)\n"},
        {{"-n", "1001"}, "pagelore: error: invalid -n '1001' (want 0 to 1000)\n"},
        {{"-n", "99999999999"}, "pagelore: error: invalid -n '99999999999' (want 0 to 1000)\n"},
        {{"-n", "-1"}, "pagelore: error: invalid -n '-1' (want 0 to 1000)\n"},
        {{"-n", "5x"}, "pagelore: error: invalid -n '5x' (want 0 to 1000)\n"},
        {{"-n", ""}, "pagelore: error: invalid -n '' (want 0 to 1000)\n"},
        {{"-n", "3", "bogus"}, "pagelore: error: unknown metrics option bogus\n"},
        {{"--help"}, "pagelore: error: unknown metrics option --help\n"},
        {{"--trend"}, "pagelore: error: unknown metrics option --trend\n"},
        {{"--pss", "--pss=1"}, "pagelore: error: unknown metrics option --pss=1\n"},
        {{"--textfile"}, "pagelore: error: --textfile needs a directory\n"},
        {{"--textfile", ""}, "pagelore: error: --textfile needs a directory\n"},
        {{"--textfile", tmp / "missing"},
         "pagelore: error: --textfile " + tmp / "missing" + ": No such file or directory\n"},
        {{"--textfile", tmp / "plain"},
         "pagelore: error: --textfile " + tmp / "plain" + ": Not a directory\n"},
        {{"--textfile", tmp / "planted"},
         "pagelore: error: cannot write " + tmp / "planted/pagelore.prom" +
             ": not a regular file owned by this user\n"},
    };
    for (const Case& c : cases) {
        ProcessResult r = run_process(metrics_argv(c.words));
        // The expected message is printed on failure because the cases share these assertions and
        // nothing else would tell which one failed.
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    // A write that followed the link would have replaced this text, so the error message alone is
    // not taken as proof.
    EXPECT_EQ(read_text_file(tmp / "planted/target"), "theirs\n");
}

TEST(MetricsCommand, UnwritableDirectoryIsStatusTwo) {
    std::string setpriv = find_tool("setpriv");
    // Root is needed to switch to another uid, and the switch is needed because permission bits do
    // not stop root from writing.
    if (getuid() != 0 || setpriv.empty()) GTEST_SKIP() << "needs root and setpriv to act as nobody";
    TempDir tmp;
    ASSERT_EQ(chmod(tmp.path.c_str(), 0755), 0);  // nobody may look, but not write
    // setpriv changes the ids and then runs the rest of its arguments, here the usual metrics
    // command line. Root's supplementary groups are dropped too, so that no group membership can
    // grant access.
    std::vector<std::string> argv{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    for (const std::string& word : metrics_argv({"--textfile", tmp.path})) argv.push_back(word);
    ProcessResult r = run_process(argv);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The failing step is the creation of a temporary file next to the target, before
    // pagelore.prom itself is touched, and the message names both.
    EXPECT_EQ(r.err, "pagelore: error: cannot write " + tmp.path +
                         "/pagelore.prom: cannot create a temporary file in " + tmp.path +
                         ": Permission denied\n");
    EXPECT_TRUE(directory_names(tmp.path).empty());
}

// Root asked to write into /tmp/x, a link another user planted there pointing at /root: the
// directory is refused like a --logging or --screenshot path through such a link.
TEST(MetricsCommand, TextfileDirectoryThroughAPlantedLinkIsRefused) {
    TempDir tmp;
    std::string link;
    if (!plant_link(tmp, "x", link)) GTEST_SKIP() << "needs root to plant another user's link";
    // mkdir makes one level only, so the elsewhere directory has to exist by the time plant_link
    // returns.
    const std::string target = tmp / "elsewhere/target";
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    ProcessResult r = run_process(metrics_argv({"--textfile", link}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pagelore: error: --textfile " + link + ": not following symlink " + link +
                         " (owned by uid 65534 in sticky world-writable directory " + tmp.path +
                         "/shared)\n");
    // Checks the far end of the link: the refusal has to come before anything is created there.
    EXPECT_TRUE(directory_names(target).empty());
    // The same directory named without the link is written.
    EXPECT_EQ(run_process(metrics_argv({"--textfile", target})).status, 0);
    EXPECT_EQ(directory_names(target), std::vector<std::string>{"pagelore.prom"});
}

TEST(MetricsCommand, TextfileHoldsTheTextWithModeForEveryReader) {
    ProcTree tree;
    add_awkward_names(tree);
    TempDir out;
    // An older file is put in place so that the test covers replacing one, not just creating it.
    write_text_file(out / "pagelore.prom", "stale\n");
    // With this mask a newly created file would normally end up without any access for group and
    // others, so the 0644 expected below shows that the mode does not depend on the caller's
    // umask. The mask belongs to the whole process and is put back right after the call.
    mode_t old_umask = umask(077);
    // The trailing slash checks that a directory given in that form works as well.
    RunResult written = run_metrics_on({"-n", "4", "--textfile", out.path + "/"}, tree.roots());
    umask(old_umask);
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.output, "");
    EXPECT_TRUE(written.messages.empty());

    // The same options and process table without --textfile, so the printed text and the file may
    // differ in the duration line alone.
    RunResult printed = run_metrics_on({"-n", "4"}, tree.roots());
    EXPECT_EQ(printed.status, 0);
    std::string file = read_text_file(out / "pagelore.prom");
    EXPECT_EQ(without_duration(file), without_duration(printed.output));
    // 3000 times 1024 is 3072000, and the quote in the name must appear in the file as a backslash
    // and a quote.
    EXPECT_NE(file.find("pagelore_process_swap_bytes{pid=\"101\",name=\"quote\\\"d\"} 3072000\n"),
              std::string::npos);
    struct stat st;
    ASSERT_EQ(stat((out / "pagelore.prom").c_str(), &st), 0);
    // The 07777 mask takes in the setuid, setgid and sticky bits, so those have to be clear as
    // well.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // A temporary file left behind would show up here as a second name.
    EXPECT_EQ(directory_names(out.path), std::vector<std::string>{"pagelore.prom"});
}

TEST(MetricsCommand, UnreadableProcessTableWritesNothing) {
    TempDir tmp;
    RunResult r = run_metrics_on({"--textfile", tmp.path}, roots_at(tmp / "missing"));
    // A failed read of the process table is status 1, apart from the status 2 of usage and write
    // errors.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
    // The message says /proc even though the table was looked for under another root.
    EXPECT_EQ(r.messages, std::vector<std::string>{"pagelore: /proc: No such file or directory"});
    EXPECT_TRUE(directory_names(tmp.path).empty());
}

// Every open of the cache and every change in its directory, watched by the kernel; a report
// with --trend in the same place shows that the watch sees them.
TEST(MetricsCommand, NeverReadsOrWritesTheTrendCache) {
    TempDir home;
    std::string dir = home / ".cache/quarry";
    std::string cache = dir + "/pagelore.cache";
    // The file has to exist before the watch is added, since inotify cannot watch a missing path.
    write_text_file(cache, "1 1000\n");
    // Non-blocking, so that reading an empty queue returns at once and ends the loop in events().
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, cache.c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY), 0);
    // The watch on the file follows that one inode; a cache replaced through a rename would be
    // seen only by this watch on the directory.
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE), 0);
    // Empties the queue and returns the number of bytes read, so 0 means nothing happened and each
    // call covers just the time since the last one. The buffer is large enough for an event with
    // the longest file name.
    auto events = [&] {
        char buffer[4096];
        ssize_t total = 0, n;
        while ((n = read(watch, buffer, sizeof buffer)) > 0) total += n;
        return total;
    };
    ProcessOptions options;
    options.set_env = {"HOME=" + home.path};
    // Both ways of output are tried. The textfile goes to the home directory itself, which is not
    // watched, so writing it raises no event.
    for (const auto& words :
         {std::vector<std::string>{"-n", "5"}, std::vector<std::string>{"--textfile", home.path}}) {
        ProcessResult r = run_process(metrics_argv(words), options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(events(), 0);
    }
    ProcessResult report = run_process({pagelore_binary(), "-n", "5", "--trend"}, options);
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_GT(events(), 0);
    close(watch);
}

TEST(MetricsCommand, PromtoolAcceptsTheOutput) {
    std::string promtool = find_tool("promtool");
    if (promtool.empty()) GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    AwkwardHost host;
    ProcTree idle;
    idle.add_process(1, "init", "");
    // 101 to 104 get a rollup and 105 to 107 do not, so the --pss run meets processes with and
    // without one.
    for (int pid = 101; pid <= 104; ++pid) host.tree.add_rollup(pid, pid);
    ProcessResult real = run_process(metrics_argv({"-n", "1000", "--pss"}));
    ASSERT_EQ(real.status, 0) << real.err;
    // Covers the awkward names with and without --pss, a table with just init in it, and whatever
    // this machine is running.
    const std::string texts[] = {
        run_metrics_on({}, host.roots()).output,
        run_metrics_on({"--pss"}, host.roots()).output,
        run_metrics_on({}, idle.roots()).output,
        real.out,
    };
    for (const std::string& text : texts) {
        ProcessOptions options;
        // promtool check metrics reads the text from its standard input.
        options.input = text;
        ProcessResult check = run_process({promtool, "check", "metrics"}, options);
        EXPECT_EQ(check.status, 0) << check.out << check.err << text;
        // Silence is required besides status 0, so that a mere remark on metric style fails the
        // test too.
        EXPECT_EQ(check.out + check.err, "") << text;
    }
}

namespace {

// The monotonic clock does not jump when the time of day is set, so deadlines built on it hold. 2
// s and 500000000 ns give 2500.
long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// A port on 127.0.0.1 that nothing listened on a moment ago.
int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which makes bind pick a free one; getsockname then tells which. If either
    // call fails the result is 0.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    // Closing gives the port up so that node_exporter can bind it. Another program may get there
    // first, which is why NodeExporter::start makes several attempts.
    close(fd);
    return port;
}

// The body of GET path on 127.0.0.1:port; false while nothing answers there.
bool http_get(int port, const std::string& path, std::string& body) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    // A refused connection is the normal case while node_exporter is still starting, and the
    // caller simply asks again.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return false;
    }
    // With HTTP/1.0 and no keep-alive the server closes the connection after its reply, so the
    // loop below can read until the end without looking at a length.
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the other side into a failed send instead of a
    // SIGPIPE that would end the test program.
    bool sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(request.size());
    std::string response;
    char buffer[65536];
    ssize_t n;
    while (sent && (n = recv(fd, buffer, sizeof buffer, 0)) > 0) response.append(buffer, n);
    close(fd);
    std::size_t header_end = response.find("\r\n\r\n");
    // rfind with position 0 matches only at the very start, so this asks for a status line and a
    // complete header.
    if (response.rfind("HTTP/1.", 0) != 0 || header_end == std::string::npos) return false;
    // The body is filled for any complete reply, but the result is true only when " 200 " stands
    // before the end of the header. If it is not found, npos is larger than header_end and the
    // result is false.
    body = response.substr(header_end + 4);
    return response.find(" 200 ") < header_end;
}

// node_exporter with the textfile collector alone, on a free loopback port, for one test.
struct NodeExporter {
    // Above 0 while there is a child to stop, otherwise -1.
    pid_t pid = -1;
    int port = 0;
    // What node_exporter printed, read only when start gives up, for the failure message.
    std::string log;

    // False when it did not answer on its port within the bound.
    bool start(const std::string& binary, const std::string& textfile_dir,
               const std::string& log_path) {
        // Each attempt takes a new port and lasts up to 20 seconds, asking about every 20 ms; it
        // ends early if the child exits.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = free_port();
            pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, even a killed one
                // Standard error goes to the log and dup2 sends standard output after it. Mode "w"
                // empties the file, so the log holds the latest attempt only.
                FILE* out = std::freopen(log_path.c_str(), "w", stderr);
                // _exit leaves out the exit handlers and buffered output that the child copied
                // from the test program.
                if (!out) _exit(126);
                dup2(fileno(stderr), 1);
                std::string listen = "--web.listen-address=127.0.0.1:" + std::to_string(port);
                std::string dir = "--collector.textfile.directory=" + textfile_dir;
                execl(binary.c_str(), binary.c_str(), listen.c_str(), dir.c_str(),
                      "--collector.disable-defaults", "--collector.textfile", (char*)nullptr);
                // Reached only if execl fails; the parent then sees the child end in waitpid and
                // goes on to the next attempt.
                _exit(127);
            }
            std::string body;
            for (long deadline = now_ms() + 20000; now_ms() < deadline;) {
                if (http_get(port, "/metrics", body)) return true;
                int status;
                if (waitpid(pid, &status, WNOHANG) == pid) break;  // the port was taken
                timespec pause{0, 20 * 1000000L};
                nanosleep(&pause, nullptr);
            }
            stop();
        }
        log = read_text_file(log_path);
        return false;
    }
    void stop() {
        // This guard matters: kill with -1 would signal every process the user may signal, and
        // with 0 the test's own process group. It also makes a second call, such as the
        // destructor's, do nothing.
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        // Waits for the killed child so that no zombie is left behind.
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~NodeExporter() { stop(); }
};

}  // namespace

TEST(MetricsCommand, NodeExporterServesTheTextfile) {
    // The Debian name is tried first, then the program's own name.
    std::string binary = find_tool("prometheus-node-exporter");
    if (binary.empty()) binary = find_tool("node_exporter");
    if (binary.empty())
        GTEST_SKIP() << "node_exporter is not installed (Debian package prometheus-node-exporter)";
    // The log gets a directory of its own, outside the one the collector reads.
    TempDir dir, logs;
    AwkwardHost host;
    RunResult fixture = run_metrics_on({"--textfile", dir.path}, host.roots());
    ASSERT_EQ(fixture.status, 0);

    NodeExporter exporter;
    ASSERT_TRUE(exporter.start(binary, dir.path, logs / "node_exporter.log")) << exporter.log;
    std::string body;
    ASSERT_TRUE(http_get(exporter.port, "/metrics", body));
    // The collector reports 0 here when it could read and parse its files, so this covers the
    // whole textfile and not just the series below.
    EXPECT_NE(body.find("\nnode_textfile_scrape_error 0\n"), std::string::npos) << body;
    // node_exporter parses the file and prints it anew: labels are sorted, so name comes before
    // pid, and values from a million up use an exponent. The six sizes add up to 8400, times 1024
    // is 8601600, or 8.6016e+06. Without the 3000 of process 101 the unknown cgroup "?" has 5400,
    // which gives 5.5296e+06.
    for (const char* series : {
             "pagelore_process_swap_bytes{name=\"quote\\\"d\",pid=\"101\"} 3.072e+06\n",
             "pagelore_process_swap_bytes{name=\"back\\\\slash\",pid=\"102\"} 2.048e+06\n",
             "pagelore_process_swap_bytes{name=\"?]0;owned?\",pid=\"103\"} 1.536e+06\n",
             "pagelore_process_swap_bytes{name=\"caf\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC\","
             "pid=\"104\"} 1.024e+06\n",
             "pagelore_process_swap_bytes{name=\"c1??\",pid=\"105\"} 512000\n",
             "pagelore_process_swap_bytes{name=\"stray?\",pid=\"106\"} 409600\n",
             "\npagelore_swap_processes 6\n",
             "\npagelore_processes_swap_bytes 8.6016e+06\n",
             "\n# TYPE pagelore_scan_duration_seconds gauge\n",
             "\npagelore_cgroup_swap_bytes{cgroup=\"/quote\\\"d.service\"} 3.072e+06\n",
             "\npagelore_cgroup_swap_bytes{cgroup=\"?\"} 5.5296e+06\n",
             "\npagelore_cgroup_swap_charged_bytes{cgroup=\"/quote\\\"d.service\"} 4.194304e+06\n",
             "\npagelore_user_swap_bytes{user=\"?\"} 8.6016e+06\n",
             "\npagelore_name_swap_bytes{name=\"?]0;owned?\"} 1.536e+06\n",
             "\npagelore_name_swap_bytes{name=\"stray?\"} 409600\n",
         })
        EXPECT_NE(body.find(series), std::string::npos) << series << "\n" << body;

    // The real binary rewrites the same file from the real process table.
    ProcessResult real = run_process(metrics_argv({"--textfile", dir.path}));
    ASSERT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(real.out, "");
    // The same node_exporter is asked again without a restart, so the new contents must come from
    // a fresh read of the replaced file.
    ASSERT_TRUE(http_get(exporter.port, "/metrics", body));
    EXPECT_NE(body.find("\nnode_textfile_scrape_error 0\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("pid=\"101\""), std::string::npos) << body;
    // Only the name is looked for, as the value depends on what the machine is running.
    EXPECT_NE(body.find("\npagelore_swap_processes "), std::string::npos) << body;
}

// node_exporter reads the file whenever it is scraped: it must never find half of one.
TEST(MetricsCommand, ReaderNeverSeesAPartialTextfile) {
    TempDir dir;
    // The texts differ in letter and in length, 101 and 200001 bytes, so an empty, cut-off or
    // mixed read equals neither of them.
    const std::string texts[] = {std::string(100, 'a') + "\n", std::string(200000, 'b') + "\n"};
    std::string path = dir / "pagelore.prom";
    std::string error;
    // The first write comes before the reader starts, so there is a complete file to find from its
    // first read on.
    ASSERT_TRUE(write_metrics_textfile(dir.path, texts[0], error)) << error;

    // started holds the writes back until the reader has finished one read, so that the two
    // overlap; done ends the reader's loop.
    std::atomic<bool> started{false}, done{false};
    // Plain variables are enough for the counts and for bad, because the main thread looks at them
    // only after join.
    long reads = 0, partial = 0;
    std::string bad;
    std::thread reader([&] {
        while (!done) {
            std::string seen = read_text_file(path);
            ++reads;
            if (seen != texts[0] && seen != texts[1]) {
                ++partial;
                // Keeps the first 80 characters and the size, since a whole text could be 200001
                // bytes long.
                bad = seen.substr(0, 80) + " (" + std::to_string(seen.size()) + " bytes)";
            }
            started = true;
        }
    });
    while (!started) std::this_thread::yield();
    // The loop uses &= and not &&, so a failed write is remembered but the remaining ones are
    // still made.
    bool all_written = true;
    for (int i = 0; i < 1000; ++i)
        all_written &= write_metrics_textfile(dir.path, texts[i % 2], error);
    // Has to come before join, or the reader would loop for ever and join would not return.
    done = true;
    reader.join();
    EXPECT_TRUE(all_written) << error;
    EXPECT_GT(reads, 0);
    EXPECT_EQ(partial, 0) << bad;
    // After 1001 writes a single name is left, so no write leaves its temporary file behind.
    EXPECT_EQ(directory_names(dir.path), std::vector<std::string>{"pagelore.prom"});
}
