/*
 * Pins down how the trend column of the swap report gets its figures: the mark beside a row, the
 * lookup of a pid's earlier size in the cache file, the choice of that file's path and the saving
 * of a new one. A run with --trend compares its rows with the cache left by the last such run,
 * then saves the current table for the next. In a row's prev_kb, -2 means not looked up yet and -1
 * looked up without a match. Some cases call single functions on small files; others run the
 * console several times on one home directory, where the order of runs matters.
 */
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "console/console.h"
#include "swap/view/trend_cache.h"
#include "sys/make_parent_dirs.h"
#include "tests/swap/fgets_reference.h"
#include "tests/support/proc_fixture.h"

// The default prev_kb of -2 makes trend_mark and lookup_previous_kbs search the cache for this
// row; a test that passes its own value skips that search. The start time is left as SwapEntry
// sets it, so a case that needs one assigns it afterwards.
static SwapEntry entry(int pid, long swap_kb, long prev_kb = -2) {
    SwapEntry e;
    e.pid = pid;
    std::snprintf(e.name, sizeof e.name, "p%d", pid);
    e.swap_kb = swap_kb;
    e.prev_kb = prev_kb;
    return e;
}

// Hidden names are included and only the two directory links are left out, so a temporary file
// that a save forgot shows up as an extra name. A directory that cannot be opened gives an empty
// set, which fails the comparisons below because they expect the cache's name.
static std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// A negative previous value counts as new, so a difference is needed only between two values from
// 0 up, and that always fits in a long: 1 against LONG_MAX gives -9223372036854775806. The -5 row
// shows that a negative number other than -2 is still a known value: looking it up in the
// nonexistent file would have turned it into -1.
TEST(TrendMark, ComparesWithThePreviousValue) {
    struct Case {
        long swap_kb, prev_kb;
        const char* mark;
    } cases[] = {
        {1500, 1000, " \xE2\x96\xB2 +500 kB"},
        {1000, 1500, " \xE2\x96\xBC -500 kB"},
        {5, 5, " ="},
        {5, 0, " \xE2\x96\xB2 +5 kB"},
        {5, -1, " new"},
        {5, -5, " new"},
        {LONG_MAX, 0, " \xE2\x96\xB2 +9223372036854775807 kB"},
        {1, LONG_MAX, " \xE2\x96\xBC -9223372036854775806 kB"},
    };
    for (const Case& c : cases) {
        SwapEntry e = entry(1, c.swap_kb, c.prev_kb);
        EXPECT_EQ(trend_mark(e, "/nonexistent"), c.mark) << c.swap_kb << " vs " << c.prev_kb;
        EXPECT_EQ(e.prev_kb, c.prev_kb);  // a known value is not looked up again
    }
}

// Both rows start at -2, so trend_mark reads the cache and stores what it found in the row itself:
// -1 for pid 8, which has no line, and 100 for pid 7, whose mark is then 150 - 100 = +50. The
// stored result, even -1, is what spares a later call the search.
TEST(TrendMark, IsNewWhenPidMissingAndLooksUpOnlyOnce) {
    TempDir tmp;
    write_text_file(tmp / "cache", "7 100\n");
    SwapEntry missing = entry(8, 50), present = entry(7, 150);
    EXPECT_EQ(trend_mark(missing, tmp / "cache"), " new");
    EXPECT_EQ(missing.prev_kb, -1);
    EXPECT_EQ(trend_mark(present, tmp / "cache"), " \xE2\x96\xB2 +50 kB");
    EXPECT_EQ(present.prev_kb, 100);
}

// Each row goes through three readers that must agree: the single lookup, the reference and the
// lookup for a list of rows. Start times are compared only when both sides have one. If the first
// usable line of the pid has a different start, the result is -1 even when a later line would
// match, as with 301 then 300. A negative third number counts as no start time, and one too large
// to hold still differs from 300.
TEST(TrendLookup, FollowsTheCacheLineRules) {
    // Lines are taken in pieces of at most 511 bytes, so after 511 filler bytes "100 9" begins a
    // piece and counts. The row with 600 blanks shows the opposite: its first piece is "100 " and
    // 507 blanks, the second 93 blanks and "5". Neither holds two numbers, so the next line, with
    // 2, decides.
    std::string x511(511, 'x');
    struct Case {
        std::string cache;
        int pid;
        long expected;
        long long start = -1;  // the looked-up process's start time, -1 not known
    } cases[] = {
        {"100 5\n200 7\n", 200, 7},
        {"100 1\n100 2\n", 100, 1},       // the first line wins
        {"100 -5\n", 100, -5},            // (marked " new")
        {"100\n100 3\n", 100, 3},         // a one-number line is skipped
        {"100 4 kB and more\n", 100, 4},  // trailing text still counts
        {"  100\t\t6\r\n", 100, 6},
        {"100 abc\n100 8\n", 100, 8},
        {x511 + "100 9\n", 100, 9},  // a continuation piece is a line of its own
        {"100 " + std::string(600, ' ') + "5\n100 2\n", 100, 2},
        {"100 0x10\n", 100, 0},
        {"100 5", 100, 5},  // no newline at the end
        {"99 5\n", 100, -1},
        {"", 100, -1},
        // the start time after the two numbers: another one is another process that had the pid
        {"100 5 300\n", 100, 5},
        {"100 5 300\n", 100, 5, 300},
        {"100 5 300\n", 100, -1, 301},
        {"100 5\n", 100, 5, 301},  // a line from before start times is taken as it is
        {"100 5 kB\n", 100, 5, 301},
        {"100 5 -300\n", 100, 5, 301},
        {"100 5\t 300 trailing\n", 100, -1, 301},
        {"100 5 301\n100 6 300\n", 100, -1, 300},  // the first line still decides
        {"100 5 99999999999999999999\n", 100, -1, 300},
    };
    for (const Case& c : cases) {
        TempDir tmp;
        write_text_file(tmp / "cache", c.cache);
        EXPECT_EQ(lookup_previous_kb(tmp / "cache", c.pid, c.start), c.expected) << c.cache;
        EXPECT_EQ(reference_lookup(tmp / "cache", c.pid, c.start), c.expected) << c.cache;
        // The list lookup takes the start time from the row, not from an argument, so it has to be
        // set before the call.
        std::vector<SwapEntry> entries{entry(c.pid, 1)};
        entries[0].start_time = c.start;
        lookup_previous_kbs(tmp / "cache", entries, 1);
        EXPECT_EQ(entries[0].prev_kb, c.expected) << c.cache;
    }
    EXPECT_EQ(lookup_previous_kb("/nonexistent/pagelore.cache", 100), -1);
}

// Random caches: one read for all rows must give what one lookup per row gives.
TEST(TrendLookup, OneReadForAllRowsMatchesOneLookupPerRow) {
    // Tokens are joined without separators, so "1", "2" and "3" in a row make 123, and two "1"
    // make 11; that is why both pids are looked up below. The newline is listed three times to
    // keep most lines short and give many line starts.
    const char* tokens[] = {"1",  "2",  "3",  "17", "-4", " ",     " ",
                            "\t", "\n", "\n", "\n", "x",  "99999 "};
    // The fixed seed gives the same caches on every run, so the round number in a failure message
    // is enough to get the failing one back.
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        std::string cache;
        // Every sixth round builds a cache of at least 30000 bytes, so that reading it takes in
        // far more than one 511-byte piece; the others stop near a random length below 3000, which
        // can also be 0 and leave the file empty.
        std::size_t length = round % 6 == 0 ? 30000 : rng() % 3000;
        while (cache.size() < length) {
            // About one step in fifty adds up to 699 blanks, enough to push a line past the
            // 511-byte piece and split it between its numbers.
            cache += rng() % 50 == 0 ? std::string(rng() % 700, ' ')
                                     : tokens[rng() % (sizeof tokens / sizeof *tokens)];
            if (cache.size() > 1 && cache.back() != '\n' && rng() % 4 == 0) cache += ' ';
        }
        TempDir tmp;
        std::string path = tmp / "cache";
        write_text_file(path, cache);

        std::vector<SwapEntry> entries;
        // Pids 2 and 3 appear twice on purpose: a single read has to fill every row of a pid, not
        // just the first it meets.
        for (int pid : {1, 2, 3, 17, 2, 123, 3, 11}) entries.push_back(entry(pid, 10));
        entries[6].prev_kb = 42;  // preset: left alone
        // The count runs from 0 to 8, the full list. Rows at or past it must keep their -2, which
        // shows that the lookup stops at the count and not at the end of the vector.
        std::size_t count = rng() % (entries.size() + 1);
        lookup_previous_kbs(path, entries, count);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            long want = i == 6 ? 42 : i < count ? reference_lookup(path, entries[i].pid) : -2;
            EXPECT_EQ(entries[i].prev_kb, want) << "round " << round << " entry " << i;
        }
    }
}

// Only a regular file of the caller is believed: in /tmp anyone could have put the file or a
// link there, and through a link root would read a number out of a file only root may read.
TEST(TrendLookup, OnlyARegularFileOfTheCallerCounts) {
    // The same content, "1 4242", sits behind the link and in the other user's file, so a reader
    // that went through either would return 4242 instead of -1.
    TempDir tmp;
    write_text_file(tmp / "root-only", "1 4242\n");
    chmod((tmp / "root-only").c_str(), 0600);
    ASSERT_EQ(symlink((tmp / "root-only").c_str(), (tmp / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    write_text_file(tmp / "theirs", "1 4242\n");
    // Only root can give a file away. Without root "theirs" stays the caller's own, so its
    // expected refusal is empty and the lookup below is skipped for it.
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown((tmp / "theirs").c_str(), 65534, 65534), 0);
    }
    // A missing file has an empty refusal although its lookup gives -1: having no cache yet is the
    // normal state before a first run and deserves no message.
    const struct {
        std::string name, refusal;
    } cases[] = {
        {"link", "it is a symbolic link"},
        {"fifo", "it is not a regular file"},
        {"theirs", root ? "it belongs to uid 65534" : ""},
        {"missing", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trend_cache_refusal(tmp / c.name), c.refusal) << c.name;
        if (c.name == "theirs" && !root) continue;  // ours after all: it is read
        // The lookups run in a child because the alarm kills the process that hangs; here that is
        // the child, and the test program goes on to report the failure. Status 0 needs both
        // lookups to give -1.
        int status = run_in_child([&] {
            alarm(5);  // opening a FIFO for reading would otherwise wait for a writer forever
            std::vector<SwapEntry> entries = {entry(1, 10)};
            lookup_previous_kbs(tmp / c.name, entries, 1);
            return lookup_previous_kb(tmp / c.name, 1) == -1 && entries[0].prev_kb == -1 ? 0 : 3;
        });
        EXPECT_EQ(status, 0) << c.name;
    }
    // The file that was refused through the link is accepted under its own name, so it was the
    // link that counted, not the file or its 0600 mode.
    EXPECT_EQ(trend_cache_refusal(tmp / "root-only"), "");
    EXPECT_EQ(lookup_previous_kb(tmp / "root-only", 1), 4242);
}

TEST(TrendCachePath, ComesFromHomeOrTmpAndIsNeverShortened) {
    {
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ(trend_cache_path(), "/tmp/pagelore.cache");
    }
    {
        ScopedEnv home("HOME", "");  // as unset: never a cache under the root directory
        EXPECT_EQ(trend_cache_path(), "/tmp/pagelore.cache");
    }
    {
        ScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(trend_cache_path(), "/home/ann/.cache/quarry/pagelore.cache");
    }
    // At 2001 bytes this home is far longer than usual but still a path that could exist. It must
    // come back whole, since a shortened path would name some other file.
    std::string long_home = "/" + std::string(2000, 'h');
    ScopedEnv home("HOME", long_home.c_str());
    EXPECT_EQ(trend_cache_path(), long_home + "/.cache/quarry/pagelore.cache");
}

// Runs the console with HOME set, against a fixture table.
static RunResult trend_run(const ProcTree& tree, const std::string& home,
                           std::vector<std::string> args) {
    // The variable lives until the function returns, so HOME holds the given directory for the
    // complete run.
    ScopedEnv env("HOME", home.c_str());
    return run_console_on(args, tree.roots());
}

// The four runs share one home, and each expected output depends on what the earlier runs saved,
// so they cannot be reordered.
TEST(TrendAcrossRuns, MarksNewThenUnchangedThenTheChange) {
    TempDir home;
    ProcTree tree;
    tree.add_process(11, "grows", "1000");
    tree.add_process(22, "shrinks", "1500");
    tree.add_process(33, "leaves", "300");
    std::string cache = home / ".cache/quarry/pagelore.cache";

    // The limit of 2 cuts the printed rows only. The total and the saved cache still cover all
    // three processes; otherwise pid 33 would be marked new in the second run instead of
    // unchanged.
    RunResult first = trend_run(tree, home.path, {"--trend", "-n", "2"});
    EXPECT_EQ(first.output,
              "total swap in use by processes: 2800 kB (3 processes using swap)\n"
              "    22 shrinks                  1500 kB new\n"
              "    11 grows                    1000 kB new\n");
    EXPECT_EQ(read_text_file(cache), "22 1500\n11 1000\n33 300\n");  // every entry, ranked

    RunResult second = trend_run(tree, home.path, {"--trend"});
    EXPECT_EQ(second.output,
              "total swap in use by processes: 2800 kB (3 processes using swap)\n"
              "    22 shrinks                  1500 kB =\n"
              "    11 grows                    1000 kB =\n"
              "    33 leaves                    300 kB =\n");

    // Adding a pid again replaces its figures. Pid 33 at 0 kB no longer counts as using swap, so
    // the total is 1500 + 1000 + 10 = 2510 kB for three processes.
    tree.add_process(11, "grows", "1500");
    tree.add_process(22, "shrinks", "1000");
    tree.add_process(33, "leaves", "0");
    tree.add_process(44, "arrives", "10");
    RunResult plain = trend_run(tree, home.path, {});  // no --trend: cache neither read nor written
    EXPECT_EQ(plain.output,
              "total swap in use by processes: 2510 kB (3 processes using swap)\n"
              "    11 grows                    1500 kB\n"
              "    22 shrinks                  1000 kB\n"
              "    44 arrives                    10 kB\n");
    EXPECT_EQ(read_text_file(cache), "22 1500\n11 1000\n33 300\n");

    // The plain run in between left the cache alone, so the changes are measured from the last
    // --trend run: 1500 - 1000 = +500 and 1000 - 1500 = -500.
    RunResult third = trend_run(tree, home.path, {"--trend"});
    EXPECT_EQ(third.output,
              "total swap in use by processes: 2510 kB (3 processes using swap)\n"
              "    11 grows                    1500 kB \xE2\x96\xB2 +500 kB\n"
              "    22 shrinks                  1000 kB \xE2\x96\xBC -500 kB\n"
              "    44 arrives                    10 kB new\n");
    EXPECT_EQ(read_text_file(cache), "11 1500\n22 1000\n44 10\n");  // the one that left is gone
    // No temporary file may remain beside the cache after the saves.
    EXPECT_EQ(names_in(home / ".cache/quarry"), std::set<std::string>{"pagelore.cache"});
}

// A pid the kernel gave to another process after the one that held it had gone: told apart
// by the start time saved beside it, so the newcomer is new, not a change.
TEST(TrendAcrossRuns, ReusedPidIsNewNotAChange) {
    TempDir home;
    ProcTree tree;
    tree.add_process(5, "old", "10444");
    tree.add_stat(5, 1200, "old");
    tree.add_process(6, "nostat", "20");  // gone before its stat was read: two numbers
    const std::string cache = home / ".cache/quarry/pagelore.cache";

    trend_run(tree, home.path, {"--trend"});
    EXPECT_EQ(read_text_file(cache), "5 10444 1200\n6 20\n");
    RunResult same = trend_run(tree, home.path, {"--trend"});
    EXPECT_EQ(same.output,
              "total swap in use by processes: 10464 kB (2 processes using swap)\n"
              "     5 old                     10444 kB =\n"
              "     6 nostat                     20 kB =\n");

    tree.add_process(5, "newcomer", "1");
    // The name in a stat line stands in parentheses and may itself contain blanks and parentheses.
    // A parser that stopped at the first closing one would count the fields wrongly and miss the
    // start time 98765.
    tree.add_stat(5, 98765, "new (comer) x");
    // Pid 6 now has a start time, but its saved line has none, so there is nothing to contradict
    // and it is compared by pid alone. The save that follows adds the 4000.
    tree.add_stat(6, 4000);
    RunResult reused = trend_run(tree, home.path, {"--trend"});
    EXPECT_EQ(reused.output,
              "total swap in use by processes: 21 kB (2 processes using swap)\n"
              "     6 nostat                     20 kB =\n"
              "     5 newcomer                    1 kB new\n");
    EXPECT_EQ(read_text_file(cache), "6 20 4000\n5 1 98765\n");
    EXPECT_TRUE(reused.messages.empty());

    // A cache from before start times: compared by pid, as it always was.
    write_text_file(cache, "5 3\n6 20\n");
    // The two-number line for pid 5 matches although the process has a start time, so the mark is
    // 1 - 3 = -2 kB and not new.
    RunResult old_cache = trend_run(tree, home.path, {"--trend"});
    EXPECT_EQ(old_cache.output,
              "total swap in use by processes: 21 kB (2 processes using swap)\n"
              "     6 nostat                     20 kB =\n"
              "     5 newcomer                    1 kB \xE2\x96\xBC -2 kB\n");
}

// nftw passes no argument of the caller's to its callback, so the list is reached through this
// pointer. It must be set before the walk and points to a local of the test, so it is valid only
// while that test runs.
static std::vector<std::string>* listed_files;
// Collects files and symbolic links but not directories. Returning 0 keeps the walk going; any
// other value would end it early.
static int list_file(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_F || type == FTW_SL) listed_files->push_back(path);
    return 0;
}

// Each step adds 201 bytes, so a 20-byte temporary path grows to 1226 in six steps. The components
// stay at 200 bytes because file systems commonly limit a single name to 255.
TEST(TrendAcrossRuns, VeryLongHomeKeepsItsWholePath) {
    TempDir tmp;
    std::string home = tmp.path;
    while (home.size() < 1100) home += "/" + std::string(200, 'd');
    // The trailing slash makes the home itself a parent, so it is created too and not only the
    // directories above it.
    make_parent_dirs(home + "/");
    ASSERT_TRUE(path_exists(home));
    ProcTree tree;
    tree.add_process(5, "holder", "64");

    trend_run(tree, home, {"--trend"});
    // An unchanged mark shows that this run read what the first one saved. Both could still have
    // shortened the path in the same way, so the walk below also checks that the only file in the
    // tree is at the full path.
    RunResult again = trend_run(tree, home, {"--trend"});
    EXPECT_EQ(again.output,
              "total swap in use by processes: 64 kB (1 processes using swap)\n"
              "     5 holder                     64 kB =\n");
    std::vector<std::string> files;
    listed_files = &files;
    nftw(tmp.path.c_str(), list_file, 16, FTW_PHYS);
    EXPECT_EQ(files, std::vector<std::string>{home + "/.cache/quarry/pagelore.cache"});
}

// Saves, expecting the given outcome; the error text when it fails.
static std::string save_error(const std::string& cache, const std::vector<SwapEntry>& entries) {
    std::string error;
    // A failure without a text becomes "<no reason>", since an empty string would look like
    // success to the callers.
    return save_trend_cache(cache, entries, error) ? "" : error.empty() ? "<no reason>" : error;
}

TEST(TrendCacheSave, NeverFollowsASymlinkAtTheCachePath) {
    // Like /tmp: a sticky directory every user can write, where someone left a link.
    TempDir tmp;
    std::string shared = tmp / "shared";
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    // mkdir's mode is reduced by the umask, so chmod sets the bits again to make the directory
    // really writable for all.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    write_text_file(tmp / "victim", "precious\n");
    std::string cache = shared + "/pagelore.cache";
    ASSERT_EQ(symlink((tmp / "victim").c_str(), cache.c_str()), 0);

    EXPECT_EQ(save_error(cache, {entry(1, 10), entry(2, 5)}), "it is a symbolic link");
    EXPECT_EQ(read_text_file(tmp / "victim"), "precious\n");
    char target[4096] = "";
    // readlink adds no terminating zero. The zeroed array and the one byte held back supply it, so
    // target can be read as a string.
    ASSERT_GT(readlink(cache.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), tmp / "victim");
    EXPECT_EQ(names_in(shared), std::set<std::string>{"pagelore.cache"});
}

TEST(TrendCacheSave, LeavesAFileOfAnotherUserAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    TempDir tmp;
    std::string cache = tmp / "pagelore.cache";
    write_text_file(cache, "theirs\n");
    ASSERT_EQ(chown(cache.c_str(), 65534, 65534), 0);
    EXPECT_EQ(save_error(cache, {entry(1, 10)}), "it belongs to uid 65534");
    EXPECT_EQ(read_text_file(cache), "theirs\n");
    // The owner is checked as well as the text, because replacing the file by a new one would
    // leave it owned by the caller.
    struct stat st;
    ASSERT_EQ(stat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(names_in(tmp.path), std::set<std::string>{"pagelore.cache"});
}

TEST(TrendCacheSave, CreatesItsDirectoriesAndReportsFailure) {
    TempDir tmp;
    EXPECT_EQ(save_error(tmp / "a/b/pagelore.cache", {entry(9, 90)}), "");
    EXPECT_EQ(read_text_file(tmp / "a/b/pagelore.cache"), "9 90\n");
    // A regular file stands where a directory is needed, so the save cannot get as far as writing.
    // The reason must name the directory and carry the system's error text.
    write_text_file(tmp / "file", "x");
    EXPECT_EQ(save_error(tmp / "file/pagelore.cache", {entry(9, 90)}),
              "cannot create a temporary file in " + tmp.path + "/file: Not a directory");
    EXPECT_EQ(read_text_file(tmp / "file"), "x");
}

TEST(TrendCacheSave, ReadersNeverSeeAHalfWrittenCache) {
    TempDir tmp;
    std::string cache = tmp / "pagelore.cache";
    // The two tables differ in length and share no pid: 4000 lines of 15 bytes make 60000 bytes,
    // 1500 lines make 22500. A cut-off file or a mixture of both therefore equals neither text.
    std::vector<SwapEntry> big, small;
    for (int i = 0; i < 4000; ++i) big.push_back(entry(100000 + i, 1000000 + i));
    for (int i = 0; i < 1500; ++i) small.push_back(entry(200000 + i, 2000000 + i));
    ASSERT_EQ(save_error(cache, small), "");
    const std::string small_text = read_text_file(cache);
    ASSERT_EQ(save_error(cache, big), "");
    const std::string big_text = read_text_file(cache);

    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        // Flushing before the fork leaves no buffered output that the child could write a second
        // time.
        std::fflush(nullptr);
        writers[w] = fork();
        if (writers[w] == 0) {
            // The writers start on different tables, small for the first and big for the second,
            // and then alternate, so they compete to replace the same path with different
            // contents.
            for (int i = 0; i < 150; ++i) save_error(cache, (i + w) % 2 ? big : small);
            // _exit ends the child on the spot, so it neither goes on with the rest of the test
            // nor cleans up the directory the parent still uses.
            _exit(0);
        }
    }
    int torn = 0;
    for (int i = 0; i < 400; ++i) {
        std::string seen = read_text_file(cache);
        if (seen != big_text && seen != small_text) ++torn;
    }
    // Both writers must have ended before the directory is listed, or a temporary file still in
    // use would be taken for a leftover.
    for (pid_t w : writers) waitpid(w, nullptr, 0);
    EXPECT_EQ(torn, 0);
    std::string last = read_text_file(cache);
    EXPECT_TRUE(last == big_text || last == small_text);
    EXPECT_EQ(names_in(tmp.path), std::set<std::string>{"pagelore.cache"});
}

// Reader and writer treat a link at the cache path alike: refused, with one line saying why,
// while the report and the status stay those of a first run.
TEST(TrendAcrossRuns, LinkedCacheIsRefusedWithOneLine) {
    TempDir home;
    ProcTree tree;
    tree.add_process(5, "holder", "64");
    std::string cache = home / ".cache/quarry/pagelore.cache";
    // The link's target holds the very figure of the process, so following the link would show up
    // as an unchanged mark instead of new.
    write_text_file(home / "elsewhere", "5 64\n");
    make_parent_dirs(cache);
    ASSERT_EQ(symlink((home / "elsewhere").c_str(), cache.c_str()), 0);
    // The second run must look just like the first: had the first replaced the link with a real
    // cache, the mark would now be unchanged and the message gone.
    for (int run = 0; run < 2; ++run) {
        RunResult r = trend_run(tree, home.path, {"--trend"});
        EXPECT_EQ(r.output,
                  "total swap in use by processes: 64 kB (1 processes using swap)\n"
                  "     5 holder                     64 kB new\n");
        EXPECT_EQ(r.messages, std::vector<std::string>{"pagelore: error: trend cache " + cache +
                                                       " not used: it is a symbolic link"});
        EXPECT_EQ(r.status, 0);
    }
    // The self-test treats the same link as a failure: its message speaks of writing and the
    // status is 1, whereas a report merely goes without its trend.
    RunResult selftest = trend_run(tree, home.path, {"--selftest"});
    EXPECT_EQ(selftest.messages,
              std::vector<std::string>{"pagelore: error: cannot write trend cache " + cache +
                                       ": it is a symbolic link"});
    EXPECT_EQ(selftest.status, 1);
    EXPECT_EQ(read_text_file(home / "elsewhere"), "5 64\n");
}
