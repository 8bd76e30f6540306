/*
 * Runs the console log writer on prepared paths and compares the files byte for byte, with the
 * clock masked. The writer keeps its open log in a process-wide object and ends it with a shutdown
 * row when the process exits, so samples that should succeed are taken in a forked child and the
 * parent reads the file afterwards. Expected contents are put together from the header, sample and
 * shutdown strings below. A child reports which check failed through its exit status, 0 meaning
 * that all of them held.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "log/console_log.h"
#include "tests/log/log_files.h"
#include "tests/support/other_user.h"
#include "tests/support/small_fs.h"
#include "tests/support/temp_dir.h"

static const std::string header = "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout\n";
// T stands for the masked timestamp. The four commas at the end make four empty values, so a row
// has the header's seven fields.
static const std::string sample = "T,pagelore,sample,,,,\n";
static const std::string shutdown = "T,pagelore,shutdown,,,,\n";

// Runs console_log_sample for each path in one child process; the child fails when a sample
// fails, or when its row cannot be read from the file at once (every row is flushed).
static int samples_in_one_process(const std::vector<std::string>& paths) {
    // Status 3 means a sample was refused, 4 that its row was not the last thing in the file.
    return run_in_child([&] {
        for (const std::string& path : paths) {
            std::string message;
            if (!console_log_sample(path, message)) return 3;
            std::string content = with_timestamps_masked(read_text_file(path));
            // The length is checked first: on a shorter file the subtraction in compare would wrap
            // round and the call would throw.
            if (content.size() < sample.size() ||
                content.compare(content.size() - sample.size(), sample.size(), sample))
                return 4;
        }
        return 0;
    });
}

TEST(ConsoleLog, TwoRunsWithOnePathWriteOneHeaderTwoSamplesAndOneShutdown) {
    TempDir tmp;
    // The directory logs does not exist yet, so the first sample has to create it as well.
    std::string path = tmp / "logs/run.csv";
    // The second sample finds its path already open: no new header and no shutdown row come
    // between the two.
    ASSERT_EQ(samples_in_one_process({path, path}), 0);
    EXPECT_EQ(with_timestamps_masked(read_text_file(path)), header + sample + sample + shutdown);

    ASSERT_EQ(samples_in_one_process({path}), 0);  // a later process appends behind the header
    EXPECT_EQ(with_timestamps_masked(read_text_file(path)),
              header + sample + sample + shutdown + sample + shutdown);
}

TEST(ConsoleLog, AnotherPathEndsTheOpenLogWithItsShutdownRow) {
    TempDir tmp;
    std::string a = tmp / "a.csv", b = tmp / "b.csv";
    // Going to b ends a, and going back ends b. The file a is then opened a second time, which
    // adds a sample without another header, and the exit ends it again.
    ASSERT_EQ(samples_in_one_process({a, b, a}), 0);
    EXPECT_EQ(with_timestamps_masked(read_text_file(a)),
              header + sample + shutdown + sample + shutdown);
    EXPECT_EQ(with_timestamps_masked(read_text_file(b)), header + sample + shutdown);
}

TEST(ConsoleLog, SameHeaderWithCarriageReturnAndEmptyFileAreAccepted) {
    TempDir tmp;
    std::string crlf = tmp / "crlf.csv", empty = tmp / "empty.csv";
    // The second line has two fields instead of seven: the first line alone decides whether the
    // file is accepted. The carriage return in the header must survive, as existing bytes are not
    // rewritten.
    std::string existing =
        "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout\r\nold,row\n";
    write_text_file(crlf, existing);
    write_text_file(empty, "");
    ASSERT_EQ(samples_in_one_process({crlf, empty}), 0);
    EXPECT_EQ(with_timestamps_masked(read_text_file(crlf)), existing + sample + shutdown);
    EXPECT_EQ(with_timestamps_masked(read_text_file(empty)), header + sample + shutdown);
}

TEST(ConsoleLog, HeaderMismatchLeavesFileUntouchedAndTheOpenLogOpen) {
    TempDir tmp;
    std::string gui_file =
        "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb\n2024-05-01T12:00:00Z,x,y,1,"
        "2,3\n";
    std::string refused = tmp / "gui.csv", good = tmp / "good.csv";
    write_text_file(refused, gui_file);

    std::string message;
    // Called in the test process itself: a refused path opens no log that would need a child's
    // exit to end it.
    EXPECT_FALSE(console_log_sample(refused, message));
    EXPECT_EQ(message,
              "pagelore: error: logging file " + refused +
                  " exists with different header "
                  "'timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb', expected "
                  "'timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout'; refusing to "
                  "append/truncate");
    EXPECT_EQ(read_text_file(refused), gui_file);

    // A refusal in a later run does not close the log an earlier run opened.
    ASSERT_EQ(run_in_child([&] {
                  std::string m;
                  // The order matters: good must be open before the refused path is tried. The
                  // child returns 3 if either call goes the other way.
                  return console_log_sample(good, m) && !console_log_sample(refused, m) ? 0 : 3;
              }),
              0);
    EXPECT_EQ(with_timestamps_masked(read_text_file(good)), header + sample + shutdown);
    EXPECT_EQ(read_text_file(refused), gui_file);
}

TEST(ConsoleLog, UnopenablePathIsAnError) {
    TempDir tmp;
    std::string message;
    // The path is the temporary directory itself, which cannot be opened for writing.
    EXPECT_FALSE(console_log_sample(tmp.path, message));
    EXPECT_EQ(message, "pagelore: error: cannot open logging file " + tmp.path);
    // A failed open must leave no stream behind in the process-wide log, or later tests in this
    // process would start with one.
    EXPECT_EQ(console_log.stream, nullptr);
}

TEST(ConsoleLog, FileWithoutItsLastNewlineGetsOneBeforeTheRow) {
    // The header without its newline, which still counts as the same header.
    const std::string bare = header.substr(0, header.size() - 1);
    const struct {
        std::string existing, before_rows;
    } cases[] = {
        {bare, header},  // before, the row landed on the header line
        {header + "2024-05-01T12:0", header + "2024-05-01T12:0\n"},  // a torn last row
    };
    for (const auto& c : cases) {
        TempDir tmp;
        std::string path = tmp / "run.csv";
        write_text_file(path, c.existing);
        // Two samples show that the missing newline is added once, before the first row, and not
        // again before the second.
        ASSERT_EQ(samples_in_one_process({path, path}), 0);
        EXPECT_EQ(with_timestamps_masked(read_text_file(path)),
                  c.before_rows + sample + sample + shutdown);
        ASSERT_EQ(samples_in_one_process({path}), 0);  // and a later run accepts the file
    }
}

// A full file system: the run is told (so the front end can end with status 2), the file
// is left as it was, and once there is room again rows go out whole, the header first.
TEST(ConsoleLog, RowThatDoesNotFitIsCutBackAndReported) {
    SmallFs fs;
    if (fs.path.empty()) GTEST_SKIP() << fs.why;
    // The header is 62 bytes, so 4023 x's and a newline bring the file to 4086 bytes. That leaves
    // 10 in its 4096 byte page, less than the 20 characters of a timestamp.
    const std::string tight = header + std::string(4096 - header.size() - 11, 'x') + "\n";
    struct Case {
        std::string name, existing, before_rows;
    } cases[] = {{"tight.csv", tight, tight}, {"new.csv", "", header}};
    for (const Case& c : cases) {
        std::string path = fs / c.name;
        if (!c.existing.empty()) write_text_file(path, c.existing);
        // Filled after the file is written, so that a row finds just the slack in the file's last
        // page, or no room at all for new.csv.
        fs.fill();
        // Both attempts run in one process, so the second one shows that the writer recovers from
        // the failure. Status 3 is a row accepted on the full disk, 4 a wrong message, 5 torn
        // bytes left in the file, 6 a failure after space was freed.
        int status = run_in_child([&] {
            std::string message;
            if (console_log_sample(path, message)) return 3;
            if (message !=
                "pagelore: error: cannot write logging file " + path + ": No space left on device")
                return 4;
            if (read_text_file(path) != c.existing) return 5;
            fs.free();
            return console_log_sample(path, message) ? 0 : 6;
        });
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(with_timestamps_masked(read_text_file(path)), c.before_rows + sample + shutdown)
            << c.name;
    }
}

TEST(ConsoleLog, NonRegularUnreadableAndPlantedPathsAreRefused) {
    TempDir tmp;
    // Another user has to get into the directory. Otherwise the write-only case would fail at the
    // directory and, with the same message, pass for the wrong reason.
    chmod(tmp.path.c_str(), 0755);
    std::string fifo = tmp / "fifo.csv", write_only = tmp / "write-only.csv", planted;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    write_text_file(write_only, header + sample);
    // The owner may write but not read. Root is not held back by these bits, so under root the
    // file goes to uid 65534 and that case runs as nobody.
    chmod(write_only.c_str(), 0200);
    bool as_root = geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(chown(write_only.c_str(), 65534, 65534), 0);
    }
    // Fills planted with the path of the link; the case is skipped below when this fails.
    bool planted_ok = plant_link(tmp, "run.csv", planted);
    struct Case {
        std::string path, message;
        bool as_nobody;
    } cases[] = {
        {fifo,
         "pagelore: error: logging file " + fifo + " is not a regular file; refusing to append",
         false},
        {write_only, "pagelore: error: cannot open logging file " + write_only, as_root},
        {planted,
         "pagelore: error: cannot open logging file " + planted + ": not following symlink " +
             planted + " (owned by uid 65534 in sticky world-writable directory " + tmp.path +
             "/shared)",
         false},
    };
    for (const Case& c : cases) {
        if (c.path == planted && !planted_ok) continue;  // no other user's link without root
        auto body = [&] {
            alarm(10);  // a FIFO opened for reading would wait for a writer for ever
            std::string message;
            if (console_log_sample(c.path, message)) return 3;
            return message == c.message ? 0 : 4;
        };
        EXPECT_EQ(c.as_nobody ? run_as_nobody(body) : run_in_child(body), 0) << c.path;
    }
    // Gives an owner who is not root the right to read the file back.
    chmod(write_only.c_str(), 0600);
    EXPECT_EQ(read_text_file(write_only), header + sample);
    // Following the planted link would have created its target.
    EXPECT_FALSE(path_exists(tmp / "elsewhere/target"));
}
