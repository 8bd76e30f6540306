// gtest first: Xlib defines None, which gtest also uses as a name.
#include <gtest/gtest.h>

#include "log/sampler.h"
#include "sys/monotonic_wait.h"
#include "tests/gui/band_pattern.h"
#include "tests/gui/png_file.h"
#include "tests/support/run_process.h"
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

    bool start(const std::vector<std::string>& args, const std::string& dir) {
        err_path = dir + "/driver.err";
        pid = fork();
        if (pid == 0) {
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(SAMPLER_DRIVER_PATH)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid > 0;
    }
    // Exit status (128 + signal when killed), or -1 after timeout seconds (then killed).
    int wait(double timeout) {
        auto start = Clock::now();
        int status;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (seconds_since(start) > timeout) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
        auto start = Clock::now();
        while (seconds_since(start) < timeout) {
            std::string text = read_text_file(path);
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

TEST_F(Sampler, SamplesAtOnceThenOncePerInterval) {
    std::string log = dir.path + "/logs/today.csv";
    Driver driver;
    ASSERT_TRUE(driver.start({"--log", log, "--interval", "0.4"}, dir.path));
    // Arrival time of each sample row, seen by watching the file grow.
    std::vector<double> arrivals;
    auto start = Clock::now();
    for (size_t lines = 2; lines <= 5; ++lines) {
        ASSERT_TRUE(wait_for_lines(log, lines, 5.0)) << read_text_file(log);
        arrivals.push_back(seconds_since(start));
    }
    kill(driver.pid, SIGTERM);
    EXPECT_EQ(driver.wait(5), 0);
    for (size_t k = 1; k < arrivals.size(); ++k)
        EXPECT_NEAR(arrivals[k] - arrivals[0], 0.4 * static_cast<double>(k), 0.15)
            << "sample " << k;
    EXPECT_GE(check_log(log), 4);
}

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
        std::vector<std::string> args = {"--log", log, "--interval", "5"};
        if (c.screenshot) args.insert(args.end(), {"--screenshot", shot});
        Driver driver;
        ASSERT_TRUE(driver.start(args, dir.path));
        ASSERT_TRUE(wait_for_lines(log, 2, 5.0)) << read_text_file(driver.err_path);
        auto sent = Clock::now();
        kill(driver.pid, c.signal);
        EXPECT_EQ(driver.wait(5), 0);
        // Well inside the 5-second wait (and the 2-second screenshot delay) it was sleeping in.
        EXPECT_LT(seconds_since(sent), 1.0);
        EXPECT_EQ(check_log(log), 1);
        EXPECT_EQ(read_text_file(driver.err_path), "");
        EXPECT_FALSE(path_exists(shot));
    }
}

TEST_F(Sampler, ScreenshotEndsTheRunAfterTwoSeconds) {
    std::ofstream(dir.path + "/plain") << "not a directory";
    const std::string written = dir.path + "/shots/window.png",
                      unwritable = dir.path + "/plain/window.png";
    struct Case {
        std::string path;
        int verbosity;
        bool logging;
        int status;
        std::string err;
        int samples;  // rows at 0, 0.5, 1.0 and 1.5 s come before the screenshot
    };
    const std::vector<Case> cases = {
        {written, 0, true, 0, "screenshot written to " + written + "\n", 4},
        {written, -1, false, 0, "", 0},
        {unwritable, -1, true, 1,
         "error: cannot write screenshot " + unwritable + ": cannot create a temporary file in " +
             dir.path + "/plain: Not a directory\n",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " verbosity " + std::to_string(c.verbosity));
        std::string log = dir.path + "/shot.csv";
        std::remove(log.c_str());
        std::remove(written.c_str());
        std::vector<std::string> argv = {SAMPLER_DRIVER_PATH, "--screenshot", c.path, "--verbosity",
                                         std::to_string(c.verbosity)};
        if (c.logging) argv.insert(argv.end(), {"--log", log, "--interval", "0.5"});
        ProcessResult run = run_process(argv, {});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "window shown\n") << "buffered output lost at the end";
        if (c.logging) {
            EXPECT_EQ(check_log(log), c.samples);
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

// The window closes at 1 s, before the screenshot is due: the sampler must leave the closed
// display alone, keep sampling, and the normal exit writes the one shutdown row.
TEST_F(Sampler, ClosedDisplayIsNeverCaptured) {
    std::string log = dir.path + "/close.csv", shot = dir.path + "/close.png";
    ProcessResult run = run_process({SAMPLER_DRIVER_PATH, "--screenshot", shot, "--log", log,
                                     "--interval", "0.5", "--close-at", "1.0", "--live", "2.8"},
                                    {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(path_exists(shot));
    EXPECT_EQ(check_log(log), 6) << "samples at 0 to 2.5 s";
}

TEST(SampleSchedule, LateSampleRestartsTheScheduleFromNow) {
    struct Case {
        double next_sample_at, elapsed, interval, expected;
    };
    const std::vector<Case> cases = {
        {0.5, 0.501, 0.5, 1.0},  // on time: one interval on
        {0.5, 0.9, 0.5, 1.0},    // late but still before the next one
        {0.5, 1.0, 0.5, 1.5},    // the next one is due already: from now
        {0.5, 2.3, 0.5, 2.8},    // several missed: no burst
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(next_sample_time(c.next_sample_at, c.elapsed, c.interval), c.expected)
            << c.next_sample_at << " at " << c.elapsed;
}

TEST(SampleSchedule, SleepsUntilWhicheverComesFirst) {
    struct Case {
        bool screenshot, logging;
        double next_sample_at, elapsed, expected;
    };
    const std::vector<Case> cases = {
        {true, true, 1.5, 1.2, 0.3},  // sample before the screenshot
        {true, true, 2.5, 1.2, 0.8},  // screenshot before the sample
        {true, false, 0.0, 0.5, 1.5},
        {false, true, 5.0, 0.25, 4.75},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(wait_seconds(c.screenshot, c.logging, c.next_sample_at, c.elapsed), c.expected,
                    1e-9);
}

TEST(SamplerWait, OtherSignalsDoNotCutItShortButThePipeDoes) {
    std::signal(SIGALRM, [](int) {});
    itimerval tick{{0, 20000}, {0, 20000}};
    setitimer(ITIMER_REAL, &tick, nullptr);
    auto start = Clock::now();
    wait_readable_for(-1, 0.3);
    double waited = seconds_since(start);
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    EXPECT_GE(waited, 0.3);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    start = Clock::now();
    wait_readable_for(fds[0], 10.0);
    EXPECT_LT(seconds_since(start), 1.0);
    close(fds[0]);
    close(fds[1]);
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
