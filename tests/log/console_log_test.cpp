#include <gtest/gtest.h>

#include "log/console_log.h"
#include "tests/log/log_files.h"
#include "tests/support/temp_dir.h"

static const std::string header = "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout\n";
static const std::string sample = "T,pagelore,sample,,,,\n";
static const std::string shutdown = "T,pagelore,shutdown,,,,\n";

// Runs console_log_sample for each path in one child process; the child fails when a sample
// fails, or when its row cannot be read from the file at once (every row is flushed).
static int samples_in_one_process(const std::vector<std::string>& paths) {
    return run_in_child([&] {
        for (const std::string& path : paths) {
            std::string message;
            if (!console_log_sample(path, message)) return 3;
            std::string content = with_timestamps_masked(read_text_file(path));
            if (content.size() < sample.size() ||
                content.compare(content.size() - sample.size(), sample.size(), sample))
                return 4;
        }
        return 0;
    });
}

TEST(ConsoleLog, TwoRunsWithOnePathWriteOneHeaderTwoSamplesAndOneShutdown) {
    TempDir tmp;
    std::string path = tmp / "logs/run.csv";
    ASSERT_EQ(samples_in_one_process({path, path}), 0);
    EXPECT_EQ(with_timestamps_masked(read_text_file(path)), header + sample + sample + shutdown);

    ASSERT_EQ(samples_in_one_process({path}), 0);  // a later process appends behind the header
    EXPECT_EQ(with_timestamps_masked(read_text_file(path)),
              header + sample + sample + shutdown + sample + shutdown);
}

TEST(ConsoleLog, AnotherPathEndsTheOpenLogWithItsShutdownRow) {
    TempDir tmp;
    std::string a = tmp / "a.csv", b = tmp / "b.csv";
    ASSERT_EQ(samples_in_one_process({a, b, a}), 0);
    EXPECT_EQ(with_timestamps_masked(read_text_file(a)),
              header + sample + shutdown + sample + shutdown);
    EXPECT_EQ(with_timestamps_masked(read_text_file(b)), header + sample + shutdown);
}

TEST(ConsoleLog, SameHeaderWithCarriageReturnAndEmptyFileAreAccepted) {
    TempDir tmp;
    std::string crlf = tmp / "crlf.csv", empty = tmp / "empty.csv";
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
                  return console_log_sample(good, m) && !console_log_sample(refused, m) ? 0 : 3;
              }),
              0);
    EXPECT_EQ(with_timestamps_masked(read_text_file(good)), header + sample + shutdown);
    EXPECT_EQ(read_text_file(refused), gui_file);
}

TEST(ConsoleLog, UnopenablePathIsAnError) {
    TempDir tmp;
    std::string message;
    EXPECT_FALSE(console_log_sample(tmp.path, message));
    EXPECT_EQ(message, "pagelore: error: cannot open logging file " + tmp.path);
    EXPECT_EQ(console_log.stream, nullptr);
}
