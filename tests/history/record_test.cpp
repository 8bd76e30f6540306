// Recording into the history: what a sample holds, the database's layout as the sqlite3 shell
// sees it, the retention, and the files a record refuses and leaves as they were.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "console/record_command.h"
#include "history/history_db.h"
#include "tests/history/history_fixture.h"
#include "tests/support/other_user.h"

namespace {

TEST(Record, WritesTheSampleItsHoldersAndGroupsInWalAtItsVersion) {
    HistoryTree h;
    h.host_used(300000);
    h.hold(4242, "leaky worker", 200000, 777, 0, "/app.slice/leak.service");
    h.hold(4243, "small", 1000, 778, 65534, "/app.slice/leak.service");
    h.hold(4244, "smaller", 10, 779, 65534, "/user.slice");
    // Three holders and room for two: smaller must be missing from the holder rows and still count
    // in the totals.
    RunResult r = h.record(day_start + 60, {"-n", "2"});
    ASSERT_EQ(r.status, 0) << (r.messages.empty() ? "" : r.messages[0]);
    EXPECT_EQ(r.output, "");
    // The shell opens the file on its own connection, so it sees what is stored in the file and
    // not a setting of the recorder's connection. An auto_vacuum of 2 is SQLite's incremental
    // mode.
    EXPECT_EQ(sqlite_shell(h.db,
                           "PRAGMA journal_mode; PRAGMA user_version; PRAGMA "
                           "application_id; PRAGMA auto_vacuum"),
              "wal\n2\n" + std::to_string(history_application_id) + "\n2\n");
    // The host's 300000 kB come from meminfo, total less free. The 3 processes and 201010 kB held
    // count all holders: 200000 + 1000 + 10, though two get a row. The swap counters and pressures
    // are those the fixture's constructor wrote. In the sums further down, nobody has 1010 kB in 2
    // processes because smaller is counted there too, while its name comes third and gets no row.
    EXPECT_EQ(sqlite_shell(h.db,
                           "SELECT taken, swap_total_kb, swap_used_kb, pswpin, pswpout,"
                           " pressure_some_avg10, pressure_full_avg10, processes, held_kb"
                           " FROM sample"),
              "1799020860|1048576|300000|5|7|1.5|0.75|3|201010\n");
    // The top two holders, each with its start time, whole name, user and cgroup.
    EXPECT_EQ(sqlite_shell(h.db,
                           "SELECT p.pid, p.start_time, n.key, u.key, c.key, h.kb FROM holder h"
                           " JOIN process p ON p.id = h.process"
                           " JOIN group_key n ON n.id = p.name AND n.by = 'name'"
                           " JOIN group_key u ON u.id = p.user AND u.by = 'user'"
                           " JOIN group_key c ON c.id = p.cgroup AND c.by = 'cgroup'"
                           " ORDER BY h.kb DESC"),
              "4242|777|leaky worker|root|/app.slice/leak.service|200000\n"
              "4243|778|small|nobody|/app.slice/leak.service|1000\n");
    // The sums count every holder, the rows are the top two of each key.
    EXPECT_EQ(sqlite_shell(h.db,
                           "SELECT k.by, k.key, g.kb, g.processes FROM group_sum g"
                           " JOIN group_key k ON k.id = g.key ORDER BY k.by, g.kb DESC"),
              "cgroup|/app.slice/leak.service|201000|2\ncgroup|/user.slice|10|1\n"
              "name|leaky worker|200000|1\nname|small|1000|1\n"
              "user|root|200000|1\nuser|nobody|1010|2\n");
    EXPECT_EQ(sqlite_shell(h.db, "PRAGMA integrity_check"), "ok\n");
}

TEST(Record, JsonSaysWhatWasKeptAndTheRetentionDropsOldSamplesInTheSameRecord) {
    HistoryTree h;
    h.hold(10, "a", 100);
    // This holder differs from the first in name, user and cgroup, so each of the three leaves a
    // key that the first sample alone uses.
    h.hold(11, "once", 50, 100, 65534, "/user.slice");
    ASSERT_EQ(h.record(day_start).status, 0);
    h.gone(11);
    ASSERT_EQ(h.record(day_start + 86400).status, 0);
    // Keeping one day at one second before the end of the second day puts the limit at day_start +
    // 86399. The first sample is older and goes; the second, at day_start + 86400, is inside by
    // one second and stays.
    RunResult r = h.record(day_start + 2 * 86400 - 1, {"--keep", "1", "--json"});
    ASSERT_EQ(r.status, 0);
    // The counts are of two kinds: holders and groups are what this sample added (one holder, with
    // one name, one user and one cgroup), while samples is what the database holds after the
    // deletion, this one included.
    EXPECT_EQ(r.output, "{\"version\":1,\"view\":\"record\",\"database\":\"" + h.db +
                            "\",\"taken\":\"2027-01-05T23:59:59Z\",\"holders\":1,\"groups\":3,"
                            "\"samples\":2,\"deleted\":1}\n");
    // The new sample is there beside the deletion: 1799107200 is day_start + 86400, and 1799193599
    // is the record just made.
    EXPECT_EQ(sqlite_shell(h.db, "SELECT taken FROM sample ORDER BY taken"),
              "1799107200\n1799193599\n");
    // Two samples are left with one holder row and three sums each. More would mean that rows of
    // the deleted sample stayed behind.
    EXPECT_EQ(sqlite_shell(h.db, "SELECT count(*) FROM holder; SELECT count(*) FROM group_sum"),
              "2\n6\n");
    // The process and the keys only the deleted sample had went with it.
    EXPECT_EQ(
        sqlite_shell(h.db, "SELECT pid FROM process; SELECT by, key FROM group_key ORDER BY by"),
        "10\ncgroup|/app.slice/work.service\nname|a\nuser|root\n");
}

TEST(Record, TheSizeCapDeletesTheOldestSamplesAndKeepsTheFileUnderIt) {
    HistoryTree h;
    // Names and cgroups are all different, so that the keys take room as well as the samples, and
    // -n 1000 keeps a row for each of the 300 holders.
    for (int pid = 100; pid < 400; ++pid)
        h.hold(pid, "holder-with-a-long-name-" + std::to_string(pid), pid, pid, 0,
               "/system.slice/service-" + std::to_string(pid) + ".service");
    // Some 15 kB a sample: twice what the cap holds.
    for (int i = 0; i < 140; ++i)
        ASSERT_EQ(h.record(day_start + i * 60, {"-n", "1000", "--max-mb", "1"}).status, 0);
    // Three checks in one row: some samples were deleted, the very last one recorded is still
    // there, and the file's pages times their size are within 1 MiB. The size is taken from the
    // database itself, so free pages that were not given back would count against the cap.
    const std::string left = sqlite_shell(
        h.db,
        "SELECT count(*) < 140, max(taken), (SELECT page_count FROM pragma_page_count) *"
        " (SELECT page_size FROM pragma_page_size) <= 1048576 FROM sample");
    EXPECT_EQ(left, "1|" + std::to_string(day_start + 139 * 60) + "|1\n");
    // What is left is the newest samples, none missing in between.
    EXPECT_EQ(
        sqlite_shell(h.db, "SELECT (max(taken) - min(taken)) / 60 + 1 = count(*) FROM sample"),
        "1\n");
}

// One kind of file that must not be touched. Making the file and knowing how the message about it
// ends belong together, so make does both.
struct Refused {
    const char* what;
    std::string (*make)(const std::string& path);  // makes the file, returns the message's end
};

// Does not start with SQLite's header, so it is no database of any kind.
std::string garbage(const std::string& path) {
    write_text_file(path, std::string(8192, 'x'));
    return " is not a pagelore history database";
}
// A sound SQLite database with a table of its own, but without our application id. Being readable
// is not enough to be written to.
std::string foreign(const std::string& path) {
    sqlite_shell(path, "CREATE TABLE notes (text); INSERT INTO notes VALUES ('mine')");
    return " is not a pagelore history database";
}
// Has our application id, so it gets past the question of whose file it is and is refused for its
// version. The sample table makes it look usable, which must not matter.
std::string newer(const std::string& path) {
    sqlite_shell(path, "PRAGMA application_id = " + std::to_string(history_application_id) +
                           "; PRAGMA user_version = 7; CREATE TABLE sample (id)");
    return " has history version 7, newer than this pagelore reads (2)";
}
// The path exists but cannot be opened as a file, and the message says so instead of passing on an
// error from SQLite.
std::string directory(const std::string& path) {
    mkdir(path.c_str(), 0755);
    return ": not a regular file";
}

TEST(Record, FilesThatAreNotOurDatabaseAreRefusedAndLeftAsTheyWere) {
    const Refused cases[] = {
        {"garbage", garbage}, {"foreign", foreign}, {"newer", newer}, {"directory", directory}};
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryTree h;
        h.hold(10, "a", 100);
        // The call to make also creates the file, so this line must come before the contents are
        // read below.
        const std::string message = "pagelore: error: " + h.db + c.make(h.db);
        const std::string before = read_text_file(h.db);
        // Both commands must give the same message. They share one tree and the record goes first,
        // so the history also meets whatever the record would have left.
        for (const char* command : {"record", "history"}) {
            SCOPED_TRACE(command);
            RunResult r = command[0] == 'r' ? h.record(day_start) : h.history(day_start);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.messages, std::vector<std::string>{message});
            EXPECT_TRUE(read_text_file(h.db) == before) << "the file changed";
            // Opening a database in WAL mode can leave this file beside it, so the contents alone
            // would not show that the directory was left as it was.
            EXPECT_FALSE(path_exists(h.db + "-wal"));
        }
    }
}

// history-v1.sqlite3 is a database the first layout's record wrote: four samples from 02:00
// at ten-minute steps, pid 400 reused by a new process, a holder whose cgroup was gone. Its
// history reads as it did then once a record has moved it forward.
TEST(Record, AnOlderLayoutIsMovedForwardByTheNextRecordAndReadsAsBefore) {
    // The sparklines expected below are the block characters of a UTF-8 locale.
    ScopedEnv locale("LC_ALL", "C.UTF-8");
    HistoryTree h;
    const std::string written =
        read_text_file(PAGELORE_SOURCE_DIR "/tests/history/history-v1.sqlite3");
    // Without this check an unreadable file would turn into an empty database, and the failures
    // further down would not point to the cause.
    ASSERT_FALSE(written.empty());
    // The test works on a copy, since the record below rewrites the database and the one in the
    // source tree must stay at the first layout.
    write_text_file(h.db, written);
    const std::time_t t0 = day_start + 2 * 3600;
    // A history reads and does not convert: it stops at the older version, names the command that
    // helps and leaves the bytes alone.
    RunResult r = h.history(t0 + 3600);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.messages, std::vector<std::string>{"pagelore: error: " + h.db +
                                                   " has history version 1, older than this"
                                                   " pagelore reads (2); a --logic record brings"
                                                   " it forward"});
    EXPECT_TRUE(read_text_file(h.db) == written) << "the file changed";

    // The holder is recorded at 04:00, outside the hour read below, so it can show that the move
    // and a new sample work in one record without changing the old window's rows.
    h.hold(100, "leaky worker", 9000, 50);
    ASSERT_EQ(h.record(t0 + 7200).status, 0);
    // The version is now 2, the four old samples and the new one make 5, and the table list is
    // compared whole, so a leftover of the first layout or of the move would show.
    EXPECT_EQ(sqlite_shell(h.db,
                           "PRAGMA user_version; PRAGMA integrity_check; SELECT count(*) FROM"
                           " sample; SELECT group_concat(name, ' ') FROM (SELECT name FROM"
                           " sqlite_master WHERE type = 'table' ORDER BY name)"),
              "2\nok\n5\ngroup_key group_sum holder process sample\n");
    // The window before the new sample, as the first layout's history showed it.
    r = h.history(t0 + 3600, {"--since", "-1h"});
    // Pid 500 gained 3 kB in thirty minutes and the old pid 400 gained 1 kB in ten. Both come to 6
    // an hour, and the larger change stands first.
    EXPECT_EQ(r.output,
              "swap history 2027-01-04 02:00 to 2027-01-04 03:00: 4 samples\n"
              "host swap used 20000 to 29000 kB  \u2585  \u2586   \u2587   \u2588            \n"
              "   pid   first kB    last kB    peak kB   change kB    kB/hour  rising since      "
              "swap                      name\n"
              "   400      14000      21000      21000       +7000     +42000  2027-01-04 02:20  "
              "       \u2585   \u2588              new\n"
              "   100       1000       4000       4000       +3000      +6000  2027-01-04 02:00  "
              "\u2582  \u2584   \u2584   \u2588              leaky worker\n"
              "   500        300        303        303          +3         +6  2027-01-04 02:00  "
              "\u2587  \u2587   \u2587   \u2588              short-lived\n"
              "   400        100        101        101          +1         +6  2027-01-04 02:00  "
              "\u2587  \u2588                      old\n"
              "   200       5000       5000       5000          +0         +0  -                 "
              "\u2588  \u2588   \u2588   \u2588              steady\n");
    // The holder whose cgroup was not known gets a row of its own under ? and is not added to
    // another cgroup. The first work.service sum, 1000 + 100 of a peak of 25000 kB, is less than
    // an eighth and still draws the lowest block, since a blank would mean no sample.
    r = h.history(t0 + 3600, {"--since", "-1h", "--by", "cgroup"});
    EXPECT_EQ(r.output,
              "swap history 2027-01-04 02:00 to 2027-01-04 03:00: 4 samples\n"
              "host swap used 20000 to 29000 kB  \u2585  \u2586   \u2587   \u2588            \n"
              "  first kB    last kB    peak kB   change kB    kB/hour  rising since      swap"
              "                      cgroup\n"
              "      1100      25000      25000      +23900     +47800  2027-01-04 02:00  "
              "\u2581  \u2581   \u2585   \u2588              /app.slice/work.service\n"
              "       300        303        303          +3         +6  2027-01-04 02:00  "
              "\u2587  \u2587   \u2587   \u2588              ?\n"
              "      5000       5000       5000          +0         +0  -                 "
              "\u2588  \u2588   \u2588   \u2588              /user.slice\n");
    // The details of a single sample survive the move as well: 14000 + 5000 + 2000 + 302 = 21302
    // kB, with users and cgroups still joined to their processes.
    r = h.history(t0 + 3600, {"--at", "02:24"});
    EXPECT_EQ(r.output,
              "swap at 2027-01-04 02:20 (the sample nearest 2027-01-04 02:24): 26000 of 1048576 "
              "kB used, 21302 kB held by 4 processes\n"
              "   pid         kB  user          name                  cgroup\n"
              "   400      14000  root          new                   /app.slice/work.service\n"
              "   200       5000  nobody        steady                /user.slice\n"
              "   100       2000  root          leaky worker          /app.slice/work.service\n"
              "   500        302  root          short-lived           ?\n");
}

TEST(Record, ACorruptDatabaseIsAnErrorAndIsNotWritten) {
    HistoryTree h;
    h.hold(10, "a", 100);
    ASSERT_EQ(h.record(day_start).status, 0);
    // The schema's page scribbled over: nothing of the file can be read any more.
    std::string bytes = read_text_file(h.db);
    // The loop below writes up to byte 199, so the file must be longer than that.
    ASSERT_GT(bytes.size(), 200u);
    // SQLite's header is the first 100 bytes and stays whole, with the application id in it, so
    // the file still passes as ours. The damage starts where the schema's own tree begins, and the
    // error is the one SQLite gives on reading it.
    for (std::size_t i = 100; i < 200; ++i) bytes[i] = '\xff';
    write_text_file(h.db, bytes);
    RunResult r = h.record(day_start + 60);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.messages, std::vector<std::string>{"pagelore: error: " + h.db +
                                                   ": database disk image is malformed"});
    // The failed record must not try to repair the file or start a new one in its place.
    EXPECT_TRUE(read_text_file(h.db) == bytes) << "the file changed";
}

TEST(Record, APlantedLinkAtTheDatabaseOrItsDirectoryIsRefused) {
    // The link is once the database file itself and once the directory it is in, so a check of the
    // last part of the path alone would not pass.
    for (const char* name : {"history.sqlite3", "state"}) {
        SCOPED_TRACE(name);
        HistoryTree h;
        h.hold(10, "a", 100);
        std::string link;
        if (!plant_link(h.dir, name, link)) GTEST_SKIP() << "planting a link needs root";
        // For state the database lies below the link, and the message must then name two paths:
        // the database asked for and the link that stopped it.
        const std::string db = name[0] == 's' ? link + "/history.sqlite3" : link;
        // Called directly, because the fixture's record would put its own database path first.
        RunResult r = run_record_at({"--db", db}, h.tree.roots(), day_start);
        EXPECT_EQ(r.status, 1);
        ASSERT_EQ(r.messages.size(), 1u);
        // Compared as a beginning, so the message may go on after the link's path.
        EXPECT_EQ(
            r.messages[0].rfind("pagelore: error: " + db + ": not following symlink " + link, 0),
            0u)
            << r.messages[0];
        // An error alone would not be enough: nothing may have been made at this path before the
        // refusal.
        EXPECT_FALSE(path_exists(h.dir / "elsewhere/target"));
    }
}

TEST(Record, UsageErrorsAreStatusTwoWithOneLine) {
    // The ranges are tried just outside their ends, 1001 for -n and 0 for --keep. The fixture
    // already passes --db with its path, so the lone --db case is a second one that lacks its
    // file. --since belongs to the history and is unknown here.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"-n"}, "pagelore: error: -n needs a value (0 to 1000)"},
        {{"-n", "1001"}, "pagelore: error: invalid -n '1001' (want 0 to 1000)"},
        {{"--keep", "0"}, "pagelore: error: invalid --keep '0' (want 1 to 36500)"},
        {{"--max-mb", "x"}, "pagelore: error: invalid --max-mb 'x' (want 1 to 1048576)"},
        {{"--db"}, "pagelore: error: --db needs a file"},
        {{"--since", "-1h"}, "pagelore: error: unknown record option --since"},
    };
    HistoryTree h;
    for (const Case& c : cases) {
        RunResult r = h.record(day_start, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.messages, std::vector<std::string>{c.message});
    }
    // One tree serves all the cases, so this shows that none of them created a database before its
    // words were refused.
    EXPECT_FALSE(path_exists(h.db));
}

}  // namespace
