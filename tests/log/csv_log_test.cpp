/*
 * Checks the GUI's CSV log through objects local to a test and through the process-wide gui_log. A
 * log goes from open, which checks the path and any existing first line, through rows to a single
 * shutdown row, after which it stays closed. Tests of gui_log run in a forked child, because they
 * depend on what happens at process exit and would leave the shared object closed for the tests
 * after them. Rows go to gui_log with log_mutex held, and write_shutdown_row is called without it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "log/csv_log.h"
#include "tests/log/log_files.h"
#include "tests/support/other_user.h"
#include "tests/support/small_fs.h"
#include "tests/support/temp_dir.h"

// The value columns alone; the log puts timestamp, app and event in front of them, as gui_header
// shows.
static const std::vector<std::string> gui_columns = {"mem_available_kb", "mem_free_kb",
                                                     "swap_free_kb"};
static const std::string gui_header =
    "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb\n";

TEST(CsvLog, NewFileInMissingDirectoryGetsHeaderAndFlushedRows) {
    TempDir tmp;
    std::string path = tmp / "logs/today.csv";
    {
        // Lives in an inner block so that its destructor has run before the last comparison.
        CsvLog log;
        std::string error;
        ASSERT_TRUE(log.open(path, "pagelore", gui_columns, error)) << error;
        EXPECT_FALSE(log.closed);
        // The header goes out when the file is opened, before there is a row.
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
    // Without the newline, unlike gui_header, so that each case can choose its own line end.
    const std::string header = "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb";
    struct Case {
        std::string existing, expected_before_rows;
    } cases[] = {
        {header + "\n", header + "\n"},
        {header + "\r\n", header + "\r\n"},
        {header + "\r\nT,pagelore,shutdown,,,\n", header + "\r\nT,pagelore,shutdown,,,\n"},
        {"", gui_header},  // an empty file gets the header first
        // a file that does not end in a newline gets one before the first row
        {header, header + "\n"},
        {header + "\n2024-05-01T12:0", header + "\n2024-05-01T12:0\n"},  // a torn last row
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
        // The destructor would still write a shutdown row through this pointer, so a stream closed
        // by hand must not be left in it.
        std::fclose(log.file);
        log.file = nullptr;
    }
}

TEST(CsvLog, HeaderMismatchLeavesFileUntouched) {
    const std::string console_file =
        "timestamp,app,event,swap_total_kb,swap_free_kb,pswpin,pswpout\r\n2024-05-01T12:00:00Z,"
        "pagelore,sample,,,,\n";
    // A true prefix of the expected header: a comparison over the shorter length would accept it.
    const std::string shorter_header = "timestamp,app,event,mem_available_kb\n1,2,3,4\n";
    for (const std::string& existing : {console_file, shorter_header}) {
        TempDir tmp;
        std::string path = tmp / "log.csv";
        write_text_file(path, existing);
        CsvLog log;
        std::string error;
        EXPECT_FALSE(log.open(path, "pagelore", gui_columns, error));
        // The message quotes the first line without its line end, here up to the carriage return
        // for console_file and up to the newline for the other.
        std::string first = existing.substr(0, existing.find_first_of("\r\n"));
        EXPECT_EQ(
            error,
            "logging file " + path + " exists with different header '" + first +
                "', expected 'timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb'; "
                "refusing to append/truncate");
        // A refusal leaves the object closed and without a stream, so there is nothing for its
        // destructor to append to.
        EXPECT_EQ(log.file, nullptr);
        EXPECT_TRUE(log.closed);
        EXPECT_EQ(read_text_file(path), existing);
    }
}

TEST(CsvLog, UnopenablePathReportsTheSystemError) {
    TempDir tmp;
    CsvLog log;
    std::string error;
    // The path is a directory, which the system refuses to open for writing; its reason ends the
    // message.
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
        // Exit handlers run in reverse order of registration and construction, so this one comes
        // before gui_log is destroyed.
        std::atexit(write_shutdown_row);
        {
            // The inner block gives the lock back before write_shutdown_row is called.
            std::lock_guard<std::mutex> lock(log_mutex);
            gui_log.write_row({"100", "200", "300"}, "sample");
        }
        // The first call writes the row and closes the log. The second one, the handler at exit
        // and the destructor must then add nothing.
        write_shutdown_row();
        write_shutdown_row();
        std::lock_guard<std::mutex> lock(log_mutex);
        gui_log.write_row({"1", "1", "1"}, "sample");  // after shutdown: nothing
        // Checked under the lock, while the process still runs: the log is closed at the first
        // shutdown call and not just at exit.
        return gui_log.closed && gui_log.file == nullptr ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(with_timestamps_masked(read_text_file(path)),
              gui_header + "T,pagelore,sample,100,200,300\nT,pagelore,shutdown,,,\n");
}

TEST(CsvLog, ExitWithoutShutdownCallStillEndsWithOneShutdownRow) {
    TempDir tmp;
    // Without the hook the shutdown row can only come from the destruction of gui_log. With it the
    // hook writes the row first and the destructor must not repeat it.
    for (bool registered : {false, true}) {
        std::string path = tmp / (registered ? "registered.csv" : "plain.csv");
        int status = run_in_child([&] {
            std::string error;
            if (!gui_log.open(path, "pagelore", gui_columns, error)) return 3;
            if (registered) std::atexit(write_shutdown_row);
            // Released when the body returns, before the exit hook runs.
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

// A full file system: the row that does not fit is cut back off (no torn row for the next one
// to be glued to), said once on stderr, and tried again, header first if it is still owed.
TEST(CsvLog, RowThatDoesNotFitIsCutBackSaidOnceAndTriedAgain) {
    SmallFs fs;
    if (fs.path.empty()) GTEST_SKIP() << fs.why;
    // A log whose last page has room for 10 more bytes only: a row can only be torn there.
    const std::string tight = gui_header + std::string(4096 - gui_header.size() - 11, 'x') + "\n";
    // tight.csv already has its header and must keep its bytes as they are. new.csv still owes
    // one, which has to come out ahead of the first row that fits.
    struct Case {
        std::string name, existing, before_rows;
    } cases[] = {{"tight.csv", tight, tight}, {"new.csv", "", gui_header}};
    for (const Case& c : cases) {
        std::string path = fs / c.name;
        // new.csv is not made here: the log's own open has to create it, even on the full file
        // system.
        if (!c.existing.empty()) write_text_file(path, c.existing);
        fs.fill();
        int status = 0;
        // The child's stderr is captured in a temporary directory of its own, so the full file
        // system does not swallow the message.
        std::string said = stderr_of_child(
            [&] {
                std::string error;
                if (!gui_log.open(path, "pagelore", gui_columns, error)) return 3;
                {
                    std::lock_guard<std::mutex> lock(log_mutex);
                    gui_log.write_row({"1", "1", "1"}, "sample");
                    // Fails like the row before it but must not be reported again: the text
                    // compared below holds one message.
                    gui_log.write_row({"2", "2", "2"}, "sample");
                }
                // Neither failed row may leave a part of itself behind.
                if (read_text_file(path) != c.existing) return 4;
                fs.free();
                std::lock_guard<std::mutex> lock(log_mutex);
                // Rows 1 and 2 are lost, not kept for later: row 3 is the only sample expected in
                // the file.
                gui_log.write_row({"3", "3", "3"}, "sample");
                return 0;
            },
            status);
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(said, "error: cannot write logging file " + path + ": No space left on device\n");
        EXPECT_EQ(with_timestamps_masked(read_text_file(path)),
                  c.before_rows + "T,pagelore,sample,3,3,3\nT,pagelore,shutdown,,,\n")
            << c.name;
    }
}

TEST(CsvLog, FifoIsRefusedWithoutWaitingForAWriter) {
    TempDir tmp;
    std::string path = tmp / "log.csv";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    int status = run_in_child([&] {
        alarm(10);  // opening the FIFO for reading would otherwise wait for a writer for ever
        CsvLog log;
        std::string error;
        if (log.open(path, "pagelore", gui_columns, error)) return 3;
        return error == "logging file " + path + " is not a regular file; refusing to append" ? 0
                                                                                              : 4;
    });
    EXPECT_EQ(status, 0);
}

// Permission bits do not stop root, so the reader is nobody where the test runs as root.
TEST(CsvLog, FileThatCannotBeReadIsRefusedUntouched) {
    TempDir tmp;
    // Lets nobody enter the directory, so that the refusal comes from the file's own mode.
    chmod(tmp.path.c_str(), 0755);
    const std::string existing = gui_header + "2024-05-01T12:00:00Z,pagelore,sample,1,2,3\n";
    // An empty file is tried too: one that cannot be read must not pass for a new one, although
    // its mode would allow appending.
    for (const std::string& content : {std::string(), existing}) {
        std::string path = tmp / "write-only.csv";
        write_text_file(path, content);
        chmod(path.c_str(), 0200);
        if (geteuid() == 0) {
            // Nobody becomes the owner, so the owner's write-only bits are the ones that apply to
            // the child.
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        auto body = [&] {
            CsvLog log;
            std::string error;
            if (log.open(path, "pagelore", gui_columns, error)) return 3;
            return error == "cannot open logging file " + path + ": Permission denied" ? 0 : 4;
        };
        // Under root the child has to give up its rights, or the file would be readable in spite
        // of its mode.
        int status = geteuid() == 0 ? run_as_nobody(body) : run_in_child(body);
        EXPECT_EQ(status, 0);
        // Makes the file readable for the comparison, and writable for the next round, which uses
        // the same path.
        chmod(path.c_str(), 0600);
        EXPECT_EQ(read_text_file(path), content);
    }
}

TEST(CsvLog, LinkPlantedInAStickyDirectoryIsNotFollowed) {
    TempDir tmp;
    std::string planted;
    if (!plant_link(tmp, "gui.csv", planted))
        GTEST_SKIP() << "needs root to plant another user's link";
    CsvLog log;
    std::string error;
    EXPECT_FALSE(log.open(planted, "pagelore", gui_columns, error));
    EXPECT_EQ(error, "cannot open logging file " + planted + ": not following symlink " + planted +
                         " (owned by uid 65534 in sticky world-writable directory " + tmp.path +
                         "/shared)");
    // The target must not have been created through the refused link.
    EXPECT_FALSE(path_exists(tmp / "elsewhere/target"));

    // A link of our own there, or one in a directory of our own, is followed.
    for (std::string own : {tmp / "shared/own.csv", tmp / "own.csv"}) {
        // The target does not exist at this point, so a followed link shows in the file that open
        // creates there.
        ASSERT_EQ(symlink((tmp / "elsewhere/target").c_str(), own.c_str()), 0);
        // The same object is opened again after a refusal, and once more in the second round: a
        // failed or hand-closed log can be reused.
        ASSERT_TRUE(log.open(own, "pagelore", gui_columns, error)) << error;
        std::fclose(log.file);
        log.file = nullptr;
        EXPECT_EQ(read_text_file(tmp / "elsewhere/target"), gui_header);
        // The next link must start without a target too, or the header found there could be the
        // one from this round.
        std::remove((tmp / "elsewhere/target").c_str());
    }
}
