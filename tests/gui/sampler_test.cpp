// gtest first: Xlib defines None, which gtest also uses as a name.
#include <gtest/gtest.h>

#include "log/sampler.h"
#include "tests/gui/band_pattern.h"
#include "tests/gui/gui_session.h"
#include "tests/gui/png_file.h"
#include "tests/support/run_process.h"
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <sstream>

namespace {

const std::string csv_header = "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb";
bool is_decimal(const std::string& text) {
    size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    return text.size() > start && text.find_first_not_of("0123456789", start) == std::string::npos;
}

std::vector<std::string> fields_of(const std::string& row) {
    std::vector<std::string> fields(1);
    for (char c : row) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// "2024-05-01T12:00:00Z": digits where the format has them.
bool is_utc_timestamp(const std::string& text) {
    const std::string form = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != form.size()) return false;
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                           : text[i] != form[i])
            return false;
    return true;
}

bool is_sample_row(const std::string& row) {
    std::vector<std::string> f = fields_of(row);
    return f.size() == 6 && is_utc_timestamp(f[0]) && f[1] == "pagelore" && f[2] == "sample" &&
           is_decimal(f[3]) && is_decimal(f[4]) && is_decimal(f[5]);
}

bool is_shutdown_row(const std::string& row) {
    std::vector<std::string> f = fields_of(row);
    return f.size() == 6 && is_utc_timestamp(f[0]) && f[1] == "pagelore" && f[2] == "shutdown" &&
           f[3].empty() && f[4].empty() && f[5].empty();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Checks the whole log of one run: the header, sample rows, then exactly one shutdown row
// at the end. Returns the number of sample rows.
int check_log(const std::string& path) {
    std::vector<std::string> lines = lines_of(read_text_file(path));
    if (lines.size() < 2) {
        ADD_FAILURE() << "log too short: " << read_text_file(path);
        return 0;
    }
    EXPECT_EQ(lines.front(), csv_header);
    for (size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_TRUE(is_sample_row(lines[i])) << lines[i];
    EXPECT_TRUE(is_shutdown_row(lines.back())) << lines.back();
    return static_cast<int>(lines.size()) - 2;
}

// The sampler ends its process, so each run is the driver executable under the private X
// server. This handle keeps its pid for signals and its stderr in a file.
struct Driver {
    pid_t pid = -1;
    std::string err_path;

    // display: DISPLAY for the driver; empty keeps the test's own.
    bool start(const std::vector<std::string>& args, const std::string& dir,
               const std::string& display = "") {
        err_path = dir + "/driver.err";
        pid = fork();
        if (pid == 0) {
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(SAMPLER_DRIVER_PATH)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid > 0;
    }
    // True once the process has ended; status then holds what wait would return.
    bool ended(int& status) {
        int raw;
        if (pid <= 0 || waitpid(pid, &raw, WNOHANG) != pid) return false;
        pid = -1;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return true;
    }
    // Exit status (128 + signal when killed), or -1 after timeout seconds (then killed).
    int wait(double timeout) {
        int status = -1;
        if (wait_until([&] { return ended(status); }, timeout)) return status;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        return -1;
    }
    ~Driver() {
        if (pid > 0) wait(0);
    }
};

class Sampler : public testing::Test {
  protected:
    TempDir dir;
    void SetUp() override {
        std::string error;
        if (!shared_xvfb(error)) GTEST_SKIP() << error;
    }
    // Waits until the file holds at least `count` complete lines.
    bool wait_for_lines(const std::string& path, size_t count, double timeout) {
        return wait_until(
            [&] {
                std::string text = read_text_file(path);
                return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count;
            },
            timeout);
    }
};

TEST_F(Sampler, SamplesAtOnceThenUntilStopped) {
    std::string log = dir.path + "/logs/today.csv";
    Driver driver;
    ASSERT_TRUE(driver.start({"--log", log, "--interval", "0.05"}, dir.path));
    ASSERT_TRUE(wait_for_lines(log, 5, 20)) << read_text_file(log);
    kill(driver.pid, SIGTERM);
    EXPECT_EQ(driver.wait(20), 0);
    EXPECT_GE(check_log(log), 4);
}

// Each run would otherwise sleep for an hour: only the signal can end it.
TEST_F(Sampler, StopSignalEndsTheRunAtOnce) {
    struct Case {
        int signal;
        bool screenshot;
    };
    const std::vector<Case> cases = {{SIGTERM, false}, {SIGINT, false}, {SIGTERM, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) +
                     (c.screenshot ? ", screenshot pending" : ""));
        std::string log = dir.path + "/stop.csv", shot = dir.path + "/stop.png";
        std::remove(log.c_str());
        std::vector<std::string> args = {"--log", log, "--interval", "3600"};
        if (c.screenshot)
            args.insert(args.end(), {"--screenshot", shot, "--screenshot-delay", "3600"});
        Driver driver;
        ASSERT_TRUE(driver.start(args, dir.path));
        ASSERT_TRUE(wait_for_lines(log, 2, 20)) << read_text_file(driver.err_path);
        kill(driver.pid, c.signal);
        EXPECT_EQ(driver.wait(20), 0);
        EXPECT_EQ(check_log(log), 1);
        EXPECT_EQ(read_text_file(driver.err_path), "");
        EXPECT_FALSE(path_exists(shot));
    }
}

// The wake pipe holds 64 KiB: a flood of stop signals fills it when nothing drains it, as
// when a stopped X server holds the capture. The handler must never block on it.
TEST_F(Sampler, SignalFloodEndsTheRunWithOneShutdownRow) {
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "capture held by a stopped X server" : "sampler sleeping");
        XvfbServer server;
        std::string error;
        ASSERT_TRUE(server.start(error, "800x600x24")) << error;
        std::string log = dir.path + "/flood.csv", shot = dir.path + "/flood.png";
        std::remove(log.c_str());
        std::vector<std::string> args = {"--log", log, "--interval", "3600"};
        if (hold)
            args.insert(args.end(),
                        {"--screenshot", shot, "--screenshot-delay", "0.3", "--hold-capture",
                         std::to_string(server.pid), "--stop-grace", "3600"});
        Driver driver;
        ASSERT_TRUE(driver.start(args, dir.path, server.display_name));
        int status = -1;
        if (!hold) {
            ASSERT_TRUE(wait_for_lines(log, 2, 20)) << read_text_file(driver.err_path);
            bool gone = false;
            for (long k = 1; k <= 20000000 && !gone; ++k) {
                kill(driver.pid, SIGTERM);
                if (k % 256 == 0) gone = driver.ended(status);
            }
            if (!gone) status = driver.wait(20);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(check_log(log), 1);
            continue;
        }
        const std::string marker = "holding capture, wake pipe ";
        ASSERT_TRUE(wait_for_lines(driver.err_path, 1, 20)) << read_text_file(driver.err_path);
        std::string said = read_text_file(driver.err_path);
        ASSERT_EQ(said.rfind(marker, 0), 0u) << said;
        std::string pipe_path = "/proc/" + std::to_string(driver.pid) + "/fd/" +
                                std::to_string(std::atoi(said.c_str() + marker.size()));
        int pipe_fd = open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(pipe_fd, 0) << pipe_path;
        auto queued = [&] {
            int bytes = 0;
            return ioctl(pipe_fd, FIONREAD, &bytes) == 0 ? bytes : -1;
        };
        bool full = false;
        for (long k = 1; k <= 20000000 && !full; ++k) {
            kill(driver.pid, SIGTERM);
            if (k % 256 == 0) full = queued() >= 65536;
        }
        close(pipe_fd);
        // Past a full pipe, the signals reach whichever thread does not block them yet.
        for (int k = 0; k < 10000; ++k) kill(driver.pid, SIGTERM);
        kill(server.pid, SIGCONT);
        EXPECT_TRUE(full) << "the flood never filled the wake pipe";
        EXPECT_EQ(driver.wait(20), 0) << read_text_file(driver.err_path);
        EXPECT_EQ(check_log(log), 1);
        EXPECT_EQ(read_text_file(driver.err_path), said + "screenshot written to " + shot + "\n");
    }
}

// The capture waits for a server that stopped and never goes on: a stop request still ends
// the run with the log's last row, after a bounded wait.
TEST_F(Sampler, StopRequestDuringACaptureHeldByAStoppedServerEndsTheRun) {
    XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.start(error, "800x600x24")) << error;
    std::string log = dir.path + "/held.csv", shot = dir.path + "/held.png";
    Driver driver;
    ASSERT_TRUE(
        driver.start({"--log", log, "--interval", "3600", "--screenshot", shot,
                      "--screenshot-delay", "0.3", "--hold-capture", std::to_string(server.pid)},
                     dir.path, server.display_name));
    ASSERT_TRUE(wait_for_lines(driver.err_path, 1, 20)) << read_text_file(driver.err_path);
    const std::string said = read_text_file(driver.err_path);
    ASSERT_EQ(said.rfind("holding capture", 0), 0u) << said;
    kill(driver.pid, SIGTERM);
    const int status = driver.wait(60);
    kill(server.pid, SIGCONT);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(check_log(log), 1);
    EXPECT_EQ(read_text_file(driver.err_path), said);
    EXPECT_FALSE(path_exists(shot));
}

// The sampler is still running when the server goes: the run must end without exit's
// teardown under it, with the message, status 1 and the log's shutdown row.
TEST_F(Sampler, LostServerEndsTheRunWithoutTearingDownUnderTheSampler) {
    XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.start(error, "800x600x24")) << error;
    std::string log = dir.path + "/lost.csv", shot = dir.path + "/lost.png";
    Driver driver;
    ASSERT_TRUE(driver.start({"--gui-connection", "1", "--log", log, "--interval", "0.01",
                              "--screenshot", shot, "--screenshot-delay", "3600"},
                             dir.path, server.display_name));
    ASSERT_TRUE(wait_for_lines(log, 3, 20)) << read_text_file(driver.err_path);
    server.stop();
    EXPECT_EQ(driver.wait(20), 1);
    EXPECT_EQ(read_text_file(driver.err_path), "pagelore: lost connection to the X server\n");
    EXPECT_GE(check_log(log), 2);
    EXPECT_FALSE(path_exists(shot));
}

TEST_F(Sampler, ScreenshotEndsTheRunAtItsDelay) {
    std::ofstream(dir.path + "/plain") << "not a directory";
    const std::string written = dir.path + "/shots/window.png",
                      unwritable = dir.path + "/plain/window.png";
    struct Case {
        std::string path;
        int verbosity;
        bool logging;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {written, 0, true, 0, "screenshot written to " + written + "\n"},
        {written, -1, false, 0, ""},
        {unwritable, -1, true, 1, "error: cannot write screenshot " + unwritable + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " verbosity " + std::to_string(c.verbosity));
        std::string log = dir.path + "/shot.csv";
        std::remove(log.c_str());
        std::remove(written.c_str());
        std::vector<std::string> argv = {SAMPLER_DRIVER_PATH,        "--screenshot", c.path,
                                         "--screenshot-delay",       "0.3",          "--verbosity",
                                         std::to_string(c.verbosity)};
        if (c.logging) argv.insert(argv.end(), {"--log", log, "--interval", "0.1"});
        ProcessResult run = run_process(argv, {});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "window shown\n") << "buffered output lost at the end";
        if (c.logging) {
            EXPECT_GE(check_log(log), 1);
        }
        if (c.status != 0) continue;
        EXPECT_EQ(read_text_file(written).size(), 1277523u);
        DecodedPng image;
        std::string error;
        ASSERT_TRUE(decode_png(written, image, error)) << error;
        ASSERT_EQ(image.width, 760);
        ASSERT_EQ(image.height, 560);
        for (int y = 0; y < 560; ++y)
            for (int x = 0; x < 760; ++x) {
                const unsigned char* p = image.rgb.data() + (y * 760 + x) * 3;
                unsigned long rgb = static_cast<unsigned long>(p[0]) << 16 | p[1] << 8 | p[2];
                ASSERT_EQ(rgb, band_colour_at(x, 760)) << x << "," << y;
            }
    }
}

// The display closes as soon as the sampler runs: the sampler must leave the closed display
// alone and keep sampling past the screenshot's moment (the sixth sample comes at 0.5 s),
// and the normal exit writes the one shutdown row.
TEST_F(Sampler, ClosedDisplayIsNeverCaptured) {
    std::string log = dir.path + "/close.csv", shot = dir.path + "/close.png";
    ProcessResult run =
        run_process({SAMPLER_DRIVER_PATH, "--screenshot", shot, "--screenshot-delay", "0.3",
                     "--log", log, "--interval", "0.1", "--close-then-exit-at-lines", "7"},
                    {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(path_exists(shot));
    EXPECT_GE(check_log(log), 6);
}

TEST(SampleSchedule, LateSampleRestartsTheScheduleFromNow) {
    struct Case {
        double next_sample_at, elapsed, interval, expected;
    };
    const std::vector<Case> cases = {
        {0.5, 0.501, 0.5, 1.0},     // on time: one interval on
        {0.5, 0.9, 0.5, 1.0},       // late but still before the next one
        {0.5, 1.0, 0.5, 1.5},       // the next one is due already: from now
        {0.5, 2.3, 0.5, 2.8},       // several missed: no burst
        {0.5, 0.5, 1e-320, 0.501},  // too small to move the clock: once a millisecond
        {1e6, 1e6, 1e-9, 1e6 + 0.001},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(next_sample_time(c.next_sample_at, c.elapsed, c.interval), c.expected)
            << c.next_sample_at << " at " << c.elapsed;
}

TEST(SampleSchedule, SleepsUntilWhicheverComesFirst) {
    struct Case {
        bool screenshot, logging;
        double next_sample_at, elapsed, delay, expected;
    };
    const std::vector<Case> cases = {
        {true, true, 1.5, 1.2, 2.0, 0.3},  // sample before the screenshot
        {true, true, 2.5, 1.2, 2.0, 0.8},  // screenshot before the sample
        {true, false, 0.0, 0.5, 2.0, 1.5},   {true, false, 0.0, 0.1, 0.3, 0.2},  // a shorter delay
        {false, true, 5.0, 0.25, 2.0, 4.75},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(wait_seconds(c.screenshot, c.logging, c.next_sample_at, c.elapsed, c.delay),
                    c.expected, 1e-9);
}

TEST(Meminfo, RealFileGivesThreeDecimalFigures) {
    std::vector<std::string> figures = read_meminfo();
    ASSERT_EQ(figures.size(), 3u);
    for (const std::string& f : figures) EXPECT_TRUE(is_decimal(f) && f[0] != '-') << f;
    EXPECT_NE(figures[0], "0") << "MemAvailable";
    EXPECT_NE(figures[1], "0") << "MemFree";
}

TEST(Meminfo, KeysAreMatchedWholeAndInTheirOwnColumn) {
    struct Case {
        const char* content;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"MemTotal: 99 kB\nMemFree: 5 kB\nMemAvailable: 7 kB\nSwapFree: 9 kB\n", {"7", "5", "9"}},
        {"MemAvailableX: 1 kB\nSwapFreeish: 4 kB\nSwapFree: -3 kB\n", {"0", "0", "-3"}},
        {"MemFree: 1 kB\nno colon here\nMemFree: x kB\nMemFree: 2 kB\n", {"0", "2", "0"}},
    };
    TempDir dir;
    std::string path = dir.path + "/meminfo";
    for (const Case& c : cases) {
        std::ofstream(path) << c.content;
        EXPECT_EQ(read_meminfo_file(path.c_str()), c.expected) << c.content;
    }
    EXPECT_EQ(read_meminfo_file((dir.path + "/missing").c_str()),
              std::vector<std::string>({"0", "0", "0"}));
}

}  // namespace
