/*
 * Checks the pagelore console from its arguments to its answer: report text, message lines and
 * exit status. Many tests call the console in this process, through run_console_on with a made-up
 * process tree, and compare the fields of the returned RunResult. The ConsoleBinary tests start
 * the real program instead and compare what arrives on its two output streams. In the expected
 * results, status 1 marks a run that could not do its work, and status 2 a refused option or a log
 * that cannot be used. HOME decides where the trend cache goes, so tests that save or look for a
 * cache point it at a temporary directory first.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/support/expected_text.h"
#include "tests/support/run_process.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/small_fs.h"

// Expected word for word, so a change to the program's usage text needs the same change here.
static const std::string usage =
    "pagelore - which processes use swap, and the trend\n"
    "Usage: pagelore [-n N] [--trend] [--selftest]\n"
    "  -n N       show top N (default 10)\n"
    "  --trend    compare with last run, show change per process\n"
    "  --selftest list swap users and do a cache round-trip, exit 0\n"
    "  --help     show this help\n";
// Built from usage when the program starts. Objects in one source file are initialised from top to
// bottom, so usage has to stay above this definition.
static const std::string help =
    usage +
    "common console options:\n"
    "  --help                 show this help and exit 0\n"
    "  --version              print app name + version and exit 0\n"
    "  --logging FILE.csv     CSV log, append (header "
    "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout)\n"
    "  --interval SECONDS     logging sample interval (default 5, must be > 0)\n"
    "  --verbose / --quiet    common-option diagnostics\n";

// Twelve processes in swap (one with an escape sequence in its name), one without.
struct ConsoleFixture : ::testing::Test {
    // Googletest makes a new fixture object for each test, so neither the tree nor the home
    // directory carries anything over from one test to the next.
    ProcTree tree;
    TempDir home;
    void SetUp() override {
        // Pids 101 to 112 hold 100 to 1200 kB, so the highest pid is also the largest user, and
        // the twelve add up to 7800 kB.
        for (int i = 1; i <= 12; ++i)
            tree.add_process(100 + i, "proc" + std::to_string(i), std::to_string(i * 100));
        // At 50 kB this is the smallest user, so it comes thirteenth in the report and brings the
        // total to 7850 kB.
        tree.add_process(200, "\x1b]0;owned\a", "50");
        // Zero swap keeps this process out of both the rows and the count of 13.
        tree.add_process(300, "idle", "0");
    }
    // HOME is changed before the console runs and stays changed until the result has been built,
    // so a cache written by the run lands in the fixture's own directory.
    RunResult run(const std::vector<std::string>& args) {
        ScopedEnv env("HOME", home.path.c_str());
        return run_console_on(args, tree.roots());
    }
};

// The total covers the 13 users whatever -n says: 7800 kB from the numbered processes plus 50 kB
// from pid 200. A change to the amounts in SetUp must be carried over here and into rows.
static std::string total_line() {
    return "total swap in use by processes: 7850 kB (13 processes using swap)\n";
}

// Builds the expected rows from the largest user down. With n = 3 the loop runs for i = 12, 11 and
// 10 and gives pids 112, 111 and 110; with n at zero or below it gives nothing.
static std::string rows(int n) {
    std::string out;
    for (int i = 12; i >= 1 && 12 - i < n; --i) {
        char line[128];
        // The name is padded to 20 columns and also cut there, and the pid and size are
        // right-aligned, so spacing is part of what the tests compare.
        std::snprintf(line, sizeof line, "%6d %-20.20s %8d kB\n", 100 + i,
                      ("proc" + std::to_string(i)).c_str(), i * 100);
        out += line;
    }
    // Pid 200 is the thirteenth row, so it shows only when more than 12 are asked for.
    if (n > 12) out += "   200 ?]0;owned?                 50 kB\n";  // the escape and BEL masked
    return out;
}

// Pins how options rank against each other. A GUI option is refused even after --help or an
// unknown option, while --help before an unknown option still prints the help. Between --help and
// --version the first one wins, but with -n, or with --verbose and --quiet, the last one does.
TEST_F(ConsoleFixture, OptionsGiveTheirOutputMessagesAndStatus) {
    struct Case {
        // An option that takes a value takes the next word whatever it looks like: in "--interval
        // --help -n 1" the word --help is the rejected interval and no help is printed.
        std::vector<std::string> args;
        // The count is read leniently. " +2x" gives two rows, "abc" gives none, a negative number
        // gives none, and a number too large for an int shows all 13 users. The total line is
        // printed in each of these cases.
        std::string output;
        // Order matters here: the --verbose line comes before the complaint about an unknown
        // option. The interval is read strictly, unlike the count, so "5s", "nan", "inf" and an
        // empty value are refused, and so is "1e309", which is beyond the range of a double.
        std::vector<std::string> messages;
        // In this table a refused command line gives 2 with empty output, and everything else,
        // help and version included, gives 0.
        int status;
    } cases[] = {
        {{}, total_line() + rows(10), {}, 0},
        {{"-n", "3"}, total_line() + rows(3), {}, 0},
        {{"-n", "3", "-n", "1"}, total_line() + rows(1), {}, 0},
        {{"-n", "100"}, total_line() + rows(13), {}, 0},
        {{"-n", "99999999999999"}, total_line() + rows(13), {}, 0},
        {{"-n", "-99999999999999"}, total_line(), {}, 0},
        {{"-n", "-1"}, total_line(), {}, 0},
        {{"-n", "abc"}, total_line(), {}, 0},
        {{"-n", " +2x"}, total_line() + rows(2), {}, 0},
        {{"-n"}, "", {"pagelore: unknown option -n"}, 2},
        {{"--top"}, "", {"pagelore: unknown option --top"}, 2},
        {{"--trend=yes"}, "", {"pagelore: unknown option --trend=yes"}, 2},
        {{"--selftest=1"}, "", {"pagelore: unknown option --selftest=1"}, 2},
        {{"--themes"}, "", {"pagelore: unknown option --themes"}, 2},
        {{"--help"}, help, {}, 0},
        {{"-h"}, help, {}, 0},
        {{"-n", "2", "--version"}, "pagelore 0.1.0\n", {}, 0},
        {{"--version", "--help"}, "pagelore 0.1.0\n", {}, 0},
        {{"--help", "--version"}, help, {}, 0},
        {{"--help", "--bogus"}, help, {}, 0},
        {{"--interval", "--help", "-n", "1"},
         "",
         {"pagelore: error: invalid --interval '--help' (want seconds > 0)"},
         2},
        {{"--help", "--theme"},
         "",
         {"pagelore: error: console-only app: GUI option --theme is not supported"},
         2},
        {{"--theme=dark"},
         "",
         {"pagelore: error: console-only app: GUI option --theme is not supported"},
         2},
        {{"--geometry=800x600+0+0"},
         "",
         {"pagelore: error: console-only app: GUI option --geometry is not supported"},
         2},
        {{"--fullscreen"},
         "",
         {"pagelore: error: console-only app: GUI option --fullscreen is not supported"},
         2},
        {{"-n", "1", "--screenshot", "x.png"},
         "",
         {"pagelore: error: console-only app: GUI option --screenshot is not supported"},
         2},
        {{"--bogus", "--theme"},
         "",
         {"pagelore: error: console-only app: GUI option --theme is not supported"},
         2},
        {{"--logging"}, "", {"pagelore: error: --logging needs a file"}, 2},
        {{"--logging="}, "", {"pagelore: error: --logging needs a file"}, 2},
        {{"--interval"}, "", {"pagelore: error: --interval needs a value (seconds > 0)"}, 2},
        {{"--interval", "0"},
         "",
         {"pagelore: error: invalid --interval '0' (want seconds > 0)"},
         2},
        {{"--interval=-1"}, "", {"pagelore: error: invalid --interval '-1' (want seconds > 0)"}, 2},
        {{"--interval", "5s"},
         "",
         {"pagelore: error: invalid --interval '5s' (want seconds > 0)"},
         2},
        {{"--interval", "nan"},
         "",
         {"pagelore: error: invalid --interval 'nan' (want seconds > 0)"},
         2},
        {{"--interval", "inf"},
         "",
         {"pagelore: error: invalid --interval 'inf' (want seconds > 0)"},
         2},
        {{"--interval", "1e309"},
         "",
         {"pagelore: error: invalid --interval '1e309' (want seconds > 0)"},
         2},
        {{"--interval="}, "", {"pagelore: error: invalid --interval '' (want seconds > 0)"}, 2},
        {{"--interval", "0.5", "-n", "1"}, total_line() + rows(1), {}, 0},
        {{"--verbose", "-n", "0"},
         total_line(),
         {"pagelore: console options: logging=off interval=5s verbosity=1"},
         0},
        {{"--interval=0.25", "--verbose", "-n", "0"},
         total_line(),
         {"pagelore: console options: logging=off interval=0.25s verbosity=1"},
         0},
        {{"--verbose", "--quiet", "-n", "0"}, total_line(), {}, 0},
        {{"--quiet", "--verbose", "--bogus"},
         "",
         {"pagelore: console options: logging=off interval=5s verbosity=1",
          "pagelore: unknown option --bogus"},
         2},
    };
    // The brackets put around each argument make a failure readable when an argument is empty or
    // starts with a blank, as in "[-n][ +2x]". The cases share one home directory, so the check
    // after the loop covers them all.
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "]";
        RunResult r = run(c.args);
        EXPECT_EQ(r.output, c.output) << shown;
        EXPECT_EQ(r.messages, c.messages) << shown;
        EXPECT_EQ(r.status, c.status) << shown;
    }
    // None of these runs asked for the trend cache.
    EXPECT_FALSE(path_exists(home / ".cache"));
}

// The -n 2 limits only the printed rows: the closing line still counts 13 users, and the cache
// holds all of them.
TEST_F(ConsoleFixture, SelftestSavesTheCacheAndSaysOk) {
    std::string cache = home / ".cache/quarry/pagelore.cache";
    RunResult r = run({"--selftest", "-n", "2"});
    EXPECT_EQ(r.output, total_line() + rows(2) +
                            "selftest: ok (13 swap users, total 7850 kB, cache " + cache + ")\n");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.status, 0);
    std::string saved = read_text_file(cache);
    // Cache lines are "pid kB", largest first. Two lines of 8 characters and the line break
    // between them make the 17 compared here.
    EXPECT_EQ(saved.substr(0, 17), "112 1200\n111 1100");
    // One line for each swap user, including pid 200, which -n 2 kept out of the report.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 13);
}

// Having no swap users is a valid result, not a failure: the closing line still says ok, with zero
// counts, and the saved cache is empty.
TEST(Console, SelftestWithNothingInSwapIsStillOk) {
    ProcTree tree;
    tree.add_process(1, "init", "");
    TempDir tmp;
    ScopedEnv env("HOME", tmp.path.c_str());
    RunResult r = run_console_on({"--selftest", "--trend"}, tree.roots());
    EXPECT_EQ(r.output,
              "total swap in use by processes: 0 kB (0 processes using swap)\n"
              "selftest: ok (0 swap users, total 0 kB, cache " +
                  tmp.path + "/.cache/quarry/pagelore.cache)\n");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_text_file(tmp / ".cache/quarry/pagelore.cache"), "");
}

// A cache that cannot be written: a trend run says so once and keeps its report and status;
// the selftest, whose job is that round trip, fails with status 1 and no "ok" line.
TEST(Console, UnwritableCacheIsSaidOnceAndFailsOnlyTheSelftest) {
    ProcTree tree;
    tree.add_process(7, "holder", "64");
    TempDir tmp;
    // A regular file used as HOME: no directory can exist below it, which gives "Not a directory".
    write_text_file(tmp / "file", "not a directory");
    // The file has to be written before the chmod, because mode 0500 lets the owner list and enter
    // the directory but not create anything in it.
    write_text_file(tmp / "locked/.cache/quarry/keep", "");
    chmod((tmp / "locked/.cache/quarry").c_str(), 0500);
    SmallFs full;
    // An empty path means there is no small file system to use, and that case is left out. The
    // cache directory is made before the space is filled, so it already exists when the console
    // tries to save.
    if (!full.path.empty()) {
        write_text_file(full / ".cache/quarry/keep", "");
        full.fill();
    }
    // Pairs a home directory with the text that must end the error message, since the cache fails
    // for a different cause in each.
    struct Case {
        std::string home, reason;
    };
    std::vector<Case> cases = {{tmp / "file", "cannot create a temporary file in " + tmp.path +
                                                  "/file/.cache/quarry: Not a directory"}};
    if (geteuid() != 0)  // permission bits do not stop root
        cases.push_back({tmp / "locked", "cannot create a temporary file in " + tmp.path +
                                             "/locked/.cache/quarry: Permission denied"});
    if (!full.path.empty()) cases.push_back({full.path, "No space left on device"});
    const std::string total = "total swap in use by processes: 64 kB (1 processes using swap)\n";
    for (const Case& c : cases) {
        ScopedEnv env("HOME", c.home.c_str());
        std::string cache = c.home + "/.cache/quarry/pagelore.cache";
        std::string said = "pagelore: error: cannot write trend cache " + cache + ": " + c.reason;

        // The report still comes out in full with status 0. The row is marked "new" because there
        // is no earlier cache to compare with.
        RunResult trend = run_console_on({"--trend"}, tree.roots());
        EXPECT_EQ(trend.output, total + "     7 holder                     64 kB new\n") << c.home;
        EXPECT_EQ(trend.messages, std::vector<std::string>{said});
        EXPECT_EQ(trend.status, 0);

        // Same home and same message as the trend run, but here the failed save decides the
        // status. The row carries no "new" mark, as --trend was not given.
        RunResult selftest = run_console_on({"--selftest"}, tree.roots());
        EXPECT_EQ(selftest.output, total + "     7 holder                     64 kB\n") << c.home;
        EXPECT_EQ(selftest.messages, std::vector<std::string>{said});
        EXPECT_EQ(selftest.status, 1);
    }
    // Gives back write permission, without which a user other than root could not delete the file
    // inside. The checks above are EXPECTs, which do not leave the test when they fail, so this
    // line is still reached.
    chmod((tmp / "locked/.cache/quarry").c_str(), 0700);
}

// The message names /proc even though the run was pointed at another directory, and nothing is
// printed as a report, not even a total of zero.
TEST(Console, UnreadableProcessTableIsStatusOneWithNoReport) {
    TempDir tmp;
    RunResult r = run_console_on({"--trend"}, roots_at(tmp / "missing"));
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.messages, std::vector<std::string>{"pagelore: /proc: No such file or directory"});
    EXPECT_EQ(r.status, 1);
}

// Amounts on the real machine are not known in advance, so only the fixed start of the line is
// compared. Calling rfind with position 0 looks at the very beginning and nowhere else.
TEST(Console, RunReadsTheRealProcessTable) {
    RunResult r = run_console({"-n", "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.rfind("total swap in use by processes: ", 0), 0u) << r.output;
}

TEST(Console, LoggingRunsWriteOneSampleEachAndOneShutdownAtExit) {
    ProcTree tree;
    tree.add_process(1, "a", "5");
    TempDir tmp;
    std::string log = tmp / "logs/console.csv";
    // The shutdown row is written when the process exits, so both runs happen in a child that has
    // ended before the log is read. A failed EXPECT in the child would not count in this process,
    // so the outcome is folded into the exit code, with 3 for a mismatch.
    int status = run_in_child([&] {
        RunResult first = run_console_on({"--logging", log, "-n", "0"}, tree.roots());
        // This run ends with status 2 for its unknown option, yet it still adds a sample row,
        // because the log is opened before that option is refused.
        RunResult second =
            run_console_on({"--logging=" + log, "--verbose", "--bogus"}, tree.roots());
        bool ok = first.status == 0 && first.messages.empty() && second.status == 2 &&
                  second.messages ==
                      std::vector<std::string>{
                          "pagelore: console options: logging=" + log + " interval=5s verbosity=1",
                          "pagelore: unknown option --bogus"};
        return ok ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    std::string content = read_text_file(log);
    EXPECT_EQ(content.substr(0, content.find('\n') + 1),
              "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout\n");
    // One header, two samples and one shutdown row. Two runs in the same process share a single
    // shutdown.
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 4);
    // The timestamp changes from run to run, so the comparison starts at its closing Z. The four
    // swap columns stay empty.
    EXPECT_NE(content.find("Z,pagelore,sample,,,,\n"), std::string::npos);
    EXPECT_EQ(content.substr(content.size() - 24), "Z,pagelore,shutdown,,,,\n");
}

// A log with some other header belongs to something else, so the run stops before any report and
// the file must keep its exact content.
TEST(Console, RefusedLogFileIsStatusTwoAndUntouched) {
    TempDir tmp;
    std::string log = tmp / "gui.csv";
    const std::string gui_file = "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb\n";
    write_text_file(log, gui_file);
    RunResult r = run_console_on({"--logging", log}, roots_at(tmp.path));
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.messages,
              std::vector<std::string>{
                  "pagelore: error: logging file " + log +
                  " exists with different header "
                  "'timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb', expected "
                  "'timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout'; refusing "
                  "to append/truncate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_text_file(log), gui_file);
}

TEST(Console, PrintResultWritesOutputThenMessages) {
    TempDir tmp;
    std::string out = tmp / "out", err = tmp / "err";
    // Descriptors 1 and 2 are redirected in a child, so the test program keeps its own output
    // streams.
    int status = run_in_child([&] {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        RunResult r;
        r.output = "report\nlast line\n";
        r.messages = {"first message", "second"};
        // A status of 2 must not make print_result fail: its return value and error text tell only
        // whether the writing worked.
        r.status = 2;
        std::string error;
        return print_result(r, error) && error.empty() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_text_file(out), "report\nlast line\n");
    // Messages are stored without line breaks and each gets one when printed, while the report
    // text goes out exactly as it is.
    EXPECT_EQ(read_text_file(err), "first message\nsecond\n");
}

TEST(MockReport, ShowsEveryKindOfTrendMark) {
    RunResult r = mock_report();
    EXPECT_EQ(r.output, expected_example_report);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.status, 0);
}

// The console's answers as the terminal sees them from the real binary: the words after
// "--logic run" reach the console untouched, the others pass the common option parser first.
TEST(ConsoleBinary, HelpVersionAndErrorsReachTheTerminalExactly) {
    TempDir tmp;
    // A directory cannot be opened for writing, which gives the "cannot open logging file" case.
    const std::string dir_log = tmp / "logs";
    ASSERT_EQ(mkdir(dir_log.c_str(), 0755), 0);
    const std::string gui_log = tmp / "gui.csv";
    const std::string gui_file = "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb\n";
    write_text_file(gui_log, gui_file);
    // Messages are compared here as one block of text for standard error, so each expected line
    // carries its own line break.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {{"--logic", "run", "--help"}, 0, help, ""},
        {{"--logic", "run", "-n", "1", "-h", "--version"}, 0, help, ""},
        {{"--logic", "run", "--version", "--help"}, 0, "pagelore 0.1.0\n", ""},
        {{"-n"}, 2, "", "pagelore: unknown option -n\n"},
        {{"--trend=yes"}, 2, "", "pagelore: unknown option --trend=yes\n"},
        {{"--selftest", "--top=3"}, 2, "", "pagelore: unknown option --top=3\n"},
        {{"--logic", "run", "--geometry=1x1"},
         2,
         "",
         "pagelore: error: console-only app: GUI option --geometry is not supported\n"},
        {{"--logic", "run", "--logging="}, 2, "", "pagelore: error: --logging needs a file\n"},
        {{"--logic", "run", "--interval"},
         2,
         "",
         "pagelore: error: --interval needs a value (seconds > 0)\n"},
        {{"--logic", "run", "--interval", "inf"},
         2,
         "",
         "pagelore: error: invalid --interval 'inf' (want seconds > 0)\n"},
        {{"--logic", "run", "--quiet", "--verbose", "--bogus"},
         2,
         "",
         "pagelore: console options: logging=off interval=5s verbosity=1\npagelore: unknown option "
         "--bogus\n"},
        {{"--logic", "run", "--logging", dir_log},
         2,
         "",
         "pagelore: error: cannot open logging file " + dir_log + "\n"},
        {{"--logic", "run", "--logging", gui_log},
         2,
         "",
         "pagelore: error: logging file " + gui_log +
             " exists with different header "
             "'timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb', "
             "expected 'timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout'; refusing "
             "to append/truncate\n"},
    };
    ProcessOptions options;
    // Removes these variables from the program's environment, so the settings of whoever runs the
    // tests cannot change the answers.
    options.unset_env = {"DISPLAY", "BRAMBLE_THEME", "BRAMBLE_RENDER_MODE"};
    // Points the cache at the temporary directory, which is what lets the last check show that no
    // case created one.
    options.set_env = {"HOME=" + tmp.path};
    for (const Case& c : cases) {
        std::vector<std::string> argv{pagelore_binary()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "]";
        ProcessResult r = run_process(argv, options);
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_EQ(r.err, c.err) << shown;
    }
    EXPECT_EQ(read_text_file(gui_log), gui_file);
    EXPECT_FALSE(path_exists(tmp / ".cache"));
}

// A full file system under the log: the run says so and ends with the logging status 2; the
// log is left without a torn row, and once there is room the next run appends whole rows.
TEST(ConsoleBinary, FullFileSystemUnderTheLogIsStatusTwo) {
    SmallFs fs;
    if (fs.path.empty()) GTEST_SKIP() << fs.why;
    const std::string header = "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout\n";
    // The header is 62 bytes, so 4023 fillers and a line break make 4086, ten short of 4096. A
    // sample row needs 41 bytes. With space handed out in 4096-byte blocks, the first ten could
    // still be stored on a full file system, which is how a torn row would arise.
    const std::string tight = header + std::string(4096 - header.size() - 11, 'x') + "\n";
    std::string log = fs / "run.csv";
    write_text_file(log, tight);
    fs.fill();
    ProcessOptions options;
    options.unset_env = {"DISPLAY", "BRAMBLE_THEME", "BRAMBLE_RENDER_MODE"};

    ProcessResult logged =
        run_process({pagelore_binary(), "--logic", "run", "-n", "0", "--logging", log}, options);
    EXPECT_EQ(logged.status, 2);
    // A log that cannot be written costs the run its report too, so standard output stays empty.
    EXPECT_EQ(logged.out, "");
    EXPECT_EQ(logged.err,
              "pagelore: error: cannot write logging file " + log + ": No space left on device\n");
    // The file must match byte for byte, so any part of a row that did get written has to be gone
    // again.
    EXPECT_EQ(read_text_file(log), tight);

    fs.free();
    ProcessResult later =
        run_process({pagelore_binary(), "--logic", "run", "-n", "0", "--logging", log}, options);
    EXPECT_EQ(later.status, 0);
    std::string rows = read_text_file(log).substr(tight.size());
    // regex_match has to cover the whole text, so exactly one sample followed by one shutdown row
    // is accepted, with nothing before, between or after.
    const std::regex whole_rows(
        "[0-9T:-]{19}Z,pagelore,sample,,,,\n[0-9T:-]{19}Z,pagelore,shutdown,,,,\n");
    EXPECT_TRUE(std::regex_match(rows, whole_rows)) << rows;
}

// The console compares only what comes before the first line's first carriage return.
TEST(ConsoleBinary, LogHeaderIsCutAtItsFirstCarriageReturn) {
    TempDir tmp;
    const std::string log = tmp / "cr.csv";
    // Up to the carriage return this equals the expected header, so the log is accepted despite
    // the extra text behind it.
    const std::string existing =
        "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout\rtrailing\n";
    write_text_file(log, existing);
    ProcessOptions options;
    options.unset_env = {"DISPLAY", "BRAMBLE_THEME", "BRAMBLE_RENDER_MODE"};
    ProcessResult run =
        run_process({pagelore_binary(), "--logic", "run", "-n", "0", "--logging", log}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string content = read_text_file(log);
    // An ASSERT, because the substr below throws if the log is shorter than the original text. It
    // also shows that the odd header line was left as it was.
    ASSERT_EQ(content.compare(0, existing.size(), existing), 0) << content;
    const std::regex whole_rows(
        "[0-9T:-]{19}Z,pagelore,sample,,,,\n[0-9T:-]{19}Z,pagelore,shutdown,,,,\n");
    EXPECT_TRUE(std::regex_match(content.substr(existing.size()), whole_rows)) << content;
}

// Memory that runs out mid-run (here every allocation of 1 MiB or more fails, as one would
// under a tight address-space limit, while a large group cache is read) ends the run with one
// line and status 1, and leaves the cache as it was, with nothing beside it.
TEST(ConsoleBinary, MemoryThatRunsOutIsOneMessageAndNoHalfCache) {
#ifndef PAGELORE_FAIL_ALLOCATIONS_PATH
    GTEST_SKIP() << "a sanitizer's allocator cannot be replaced in this build";
#else
    TempDir home;
    const std::string dir = home / ".cache/quarry";
    std::string cache;
    // Each line is an amount and a group path, such as "1 /gone/cg0". Amounts repeat after 900
    // lines, but the paths stay distinct. The loop stops at 3 MiB, three times the size from which
    // allocations fail.
    for (int i = 0; cache.size() < (3u << 20); ++i)
        cache += std::to_string(i % 900 + 1) + " /gone/cg" + std::to_string(i) + "\n";
    write_text_file(dir + "/pagelore.cgroup.cache", cache);
    ProcessOptions options;
    options.unset_env = {"DISPLAY", "BRAMBLE_THEME", "BRAMBLE_RENDER_MODE"};
    // The path macro must be a string literal, as it is joined to "LD_PRELOAD=" when compiled. The
    // loader then brings that library in ahead of the others, so it can replace the allocator.
    options.set_env = {"HOME=" + home.path, "LD_PRELOAD=" PAGELORE_FAIL_ALLOCATIONS_PATH,
                       "PAGELORE_FAIL_ALLOCATIONS_FROM=1048576"};
    ProcessResult run =
        run_process({pagelore_binary(), "--logic", "run", "--by", "cgroup", "--trend"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pagelore: out of memory\n");
    EXPECT_EQ(read_text_file(dir + "/pagelore.cgroup.cache"), cache);
    // Lists the whole directory, so a temporary file left behind by an interrupted save would show
    // up as a second name.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"pagelore.cgroup.cache"});
#endif
}

// Runs started at the same moment on a log that does not exist yet: one of them writes the
// header, every one its two rows.
TEST(ConsoleBinary, RunsStartedTogetherOnANewLogWriteOneHeader) {
    TempDir tmp;
    ProcessOptions options;
    options.unset_env = {"DISPLAY", "BRAMBLE_THEME", "BRAMBLE_RENDER_MODE"};
    const int runs = 8;
    // Whether the runs really collide depends on timing, so the race is tried ten times. Each
    // round uses a new file name, so it starts with no log at all.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string log = tmp / ("together" + std::to_string(round) + ".csv");
        std::vector<std::vector<std::string>> argvs(
            runs, {pagelore_binary(), "--logic", "run", "-n", "0", "--logging", log});
        EXPECT_EQ(run_together(argvs, options), std::vector<int>(runs, 0));
        std::string content = read_text_file(log);
        const std::string header =
            "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout\n";
        EXPECT_EQ(content.compare(0, header.size(), header), 0) << content;
        int headers = 0;
        // Searches on from one past each match, so a second header is found anywhere in the file,
        // even in the middle of a torn line.
        for (size_t at = content.find(header); at != std::string::npos;
             at = content.find(header, at + 1))
            ++headers;
        EXPECT_EQ(headers, 1) << content;
        // With 8 runs this is 1 + 2 * 8 = 17 lines: the header, then a sample and a shutdown row
        // from each run.
        EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1 + 2 * runs) << content;
    }
}

// Our own trend cache with its read permission taken away (permission bits do not stop root,
// so the run is nobody's): said once, like a refused cache, and the save replaces it.
TEST(ConsoleBinary, UnreadableOwnTrendCacheIsSaidOnce) {
    const std::string setpriv = "/usr/bin/setpriv";
    if (geteuid() != 0 || access(setpriv.c_str(), X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to act as nobody";
    TempDir home;
    const std::string cache = home / ".cache/quarry/pagelore.cache";
    write_text_file(cache, "1 5\n");
    // The user with id 65534 must own the directories as well as the file, because replacing the
    // cache means creating and renaming entries in its directory.
    for (const std::string& path : {home.path, home / ".cache", home / ".cache/quarry", cache})
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0) << path;
    // Mode 0 stops even the owner from reading the file. It does not stop the owner from replacing
    // it, since that depends on the directory's permissions.
    ASSERT_EQ(chmod(cache.c_str(), 0), 0);
    ProcessOptions options;
    options.unset_env = {"DISPLAY", "BRAMBLE_THEME", "BRAMBLE_RENDER_MODE"};
    options.set_env = {"HOME=" + home.path};
    // setpriv changes the user and group, drops the supplementary groups and then runs the program
    // in its place, so the status and messages are the program's own.
    const std::vector<std::string> argv = {setpriv,
                                           "--reuid=65534",
                                           "--regid=65534",
                                           "--clear-groups",
                                           pagelore_binary(),
                                           "--logic",
                                           "run",
                                           "--trend",
                                           "-n",
                                           "0"};

    ProcessResult first = run_process(argv, options);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err,
              "pagelore: error: cannot read trend cache " + cache + ": Permission denied\n");
    // The second run has nothing to complain about, which shows that the first one left a readable
    // cache in place of the locked one.
    ProcessResult next = run_process(argv, options);
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.err, "");
}
