#include <cstdlib>

#include <gtest/gtest.h>

#include "log/csv_log.h"
#include "tests/log/log_files.h"
#include "tests/support/temp_dir.h"

static const std::vector<std::string> gui_columns = {"mem_available_kb", "mem_free_kb",
                                                     "swap_free_kb"};
static const std::string gui_header =
    "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb\n";

TEST(CsvLog, NewFileInMissingDirectoryGetsHeaderAndFlushedRows) {
    TempDir tmp;
    std::string path = tmp / "logs/today.csv";
    {
        CsvLog log;
        std::string error;
        ASSERT_TRUE(log.open(path, "pagelore", gui_columns, error)) << error;
        EXPECT_FALSE(log.closed);
        EXPECT_EQ(read_text_file(path), gui_header);

        log.write_row({"1", "2", "3", "4"}, "sample");  // the value beyond the columns is dropped
        log.write_row({"7"}, "sample");                 // missing values are empty
        // Readable while the log is still open: every row is flushed.
        EXPECT_EQ(with_timestamps_masked(read_text_file(path)),
                  gui_header + "T,pagelore,sample,1,2,3\nT,pagelore,sample,7,,\n");
    }
    // A log that missed its shutdown row gets it when the object goes.
    EXPECT_EQ(
        with_timestamps_masked(read_text_file(path)),
        gui_header + "T,pagelore,sample,1,2,3\nT,pagelore,sample,7,,\nT,pagelore,shutdown,,,\n");
}

TEST(CsvLog, AppendsRowsOnlyBehindTheSameHeader) {
    const std::string header = "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb";
    struct Case {
        std::string existing, expected_before_rows;
    } cases[] = {
        {header + "\n", header + "\n"},
        {header + "\r\n", header + "\r\n"},
        {header + "\r\nT,pagelore,shutdown,,,\n", header + "\r\nT,pagelore,shutdown,,,\n"},
        {"", gui_header},  // an empty file gets the header first
    };
    for (const Case& c : cases) {
        TempDir tmp;
        std::string path = tmp / "log.csv";
        write_text_file(path, c.existing);
        CsvLog log;
        std::string error;
        ASSERT_TRUE(log.open(path, "pagelore", gui_columns, error)) << error;
        log.write_row({"5", "6", "7"}, "sample");
        EXPECT_EQ(with_timestamps_masked(read_text_file(path)),
                  c.expected_before_rows + "T,pagelore,sample,5,6,7\n")
            << "existing: " << c.existing;
        std::fclose(log.file);
        log.file = nullptr;
    }
}

TEST(CsvLog, HeaderMismatchLeavesFileUntouched) {
    const std::string console_file =
        "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout\r\n2024-05-01T12:00:00Z,"
        "pagelore,sample,,,,\n";
    const std::string shorter_header = "timestamp,app,event,mem_available_kb\n1,2,3,4\n";
    for (const std::string& existing : {console_file, shorter_header}) {
        TempDir tmp;
        std::string path = tmp / "log.csv";
        write_text_file(path, existing);
        CsvLog log;
        std::string error;
        EXPECT_FALSE(log.open(path, "pagelore", gui_columns, error));
        std::string first = existing.substr(0, existing.find_first_of("\r\n"));
        EXPECT_EQ(
            error,
            "logging file " + path + " exists with different header '" + first +
                "', expected 'timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb'; "
                "refusing to append/truncate");
        EXPECT_EQ(log.file, nullptr);
        EXPECT_TRUE(log.closed);
        EXPECT_EQ(read_text_file(path), existing);
    }
}

TEST(CsvLog, UnopenablePathReportsTheSystemError) {
    TempDir tmp;
    CsvLog log;
    std::string error;
    EXPECT_FALSE(log.open(tmp.path, "pagelore", gui_columns, error));
    EXPECT_EQ(error, "cannot open logging file " + tmp.path + ": Is a directory");
    EXPECT_TRUE(log.closed);
}

TEST(CsvLog, ShutdownRowIsWrittenExactlyOnce) {
    // As gui_main does it: the shutdown row registered at exit, plus the sampler calling it too.
    TempDir tmp;
    std::string path = tmp / "gui.csv";
    int status = run_in_child([&] {
        std::string error;
        if (!gui_log.open(path, "pagelore", gui_columns, error)) return 3;
        std::atexit(write_shutdown_row);
        {
            std::lock_guard<std::mutex> lock(log_mutex);
            gui_log.write_row({"100", "200", "300"}, "sample");
        }
        write_shutdown_row();
        write_shutdown_row();
        std::lock_guard<std::mutex> lock(log_mutex);
        gui_log.write_row({"1", "1", "1"}, "sample");  // after shutdown: nothing
        return gui_log.closed && gui_log.file == nullptr ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(with_timestamps_masked(read_text_file(path)),
              gui_header + "T,pagelore,sample,100,200,300\nT,pagelore,shutdown,,,\n");
}

TEST(CsvLog, ExitWithoutShutdownCallStillEndsWithOneShutdownRow) {
    TempDir tmp;
    for (bool registered : {false, true}) {
        std::string path = tmp / (registered ? "registered.csv" : "plain.csv");
        int status = run_in_child([&] {
            std::string error;
            if (!gui_log.open(path, "pagelore", gui_columns, error)) return 3;
            if (registered) std::atexit(write_shutdown_row);
            std::lock_guard<std::mutex> lock(log_mutex);
            gui_log.write_row({"1", "2", "3"}, "sample");
            return 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(with_timestamps_masked(read_text_file(path)),
                  gui_header + "T,pagelore,sample,1,2,3\nT,pagelore,shutdown,,,\n")
            << (registered ? "with" : "without") << " the exit hook";
    }
}
