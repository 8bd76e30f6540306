// The sampler's schedule on a clock the test drives: what it samples, in which order it
// sleeps and wakes, with no real time passing.
#include <gtest/gtest.h>

#include "log/csv_log.h"
#include "log/sampler.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every reading of the clock costs a microsecond, as a real reading costs some time; a
// sleep moves the clock on by exactly what was asked. A stop is requested as soon as the
// clock passes stop_at, as if a signal had come then.
double virtual_now = 0;
double stop_at = 0;
std::string log_path;

struct Sleep {
    double at, seconds;
    long lines;  // in the log when the sleep began
};
std::vector<Sleep> sleeps;

long lines_in_log() {
    std::string text = read_text_file(log_path);
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

double fake_now() {
    virtual_now += 1e-6;
    if (virtual_now >= stop_at) stop_requested.store(1);
    return virtual_now;
}

void fake_wait(int, double seconds) {
    sleeps.push_back({virtual_now, seconds, lines_in_log()});
    virtual_now += seconds;
    if (virtual_now >= stop_at) stop_requested.store(1);
}

const SamplerClock fake_clock = {fake_now, fake_wait};

class SamplerSchedule : public testing::Test {
  protected:
    TempDir dir;
    SamplerSettings settings;

    // A fresh log (when logging) and clock; the run stops once the clock passes until.
    SamplerRun begin(double until) {
        virtual_now = 0;
        stop_at = until;
        sleeps.clear();
        stop_requested.store(0);
        log_path = dir / "schedule.csv";
        std::remove(log_path.c_str());
        settings.logging_path = logging ? log_path : "";
        if (logging) {
            std::string error;
            EXPECT_TRUE(gui_log.open(log_path, "pagelore", {"a", "b", "c"}, error)) << error;
        }
        return begin_sampler_run(settings, fake_clock);
    }
    void TearDown() override {
        write_shutdown_row();
        stop_requested.store(0);
    }
    bool logging = true;
};

TEST_F(SamplerSchedule, SamplesAtOnceThenOncePerInterval) {
    settings.interval = 0.4;
    SamplerRun run = begin(1.3);
    EXPECT_EQ(run_sampler_until_wake(settings, fake_clock, run), SamplerWake::stop);
    // header and the sample at 0, then one sample after each sleep of one interval
    ASSERT_EQ(sleeps.size(), 4u);
    for (size_t k = 0; k < sleeps.size(); ++k) {
        EXPECT_NEAR(sleeps[k].at, 0.4 * static_cast<double>(k), 1e-4) << k;
        EXPECT_NEAR(sleeps[k].seconds, 0.4, 1e-4) << k;
        EXPECT_EQ(sleeps[k].lines, static_cast<long>(k) + 2) << k;
    }
    EXPECT_EQ(lines_in_log(), 5);
}

TEST_F(SamplerSchedule, ScreenshotIsDueAtItsDelayBeforeTheSampleOfThatMoment) {
    struct Case {
        bool logging;
        double interval, delay;
        std::vector<long> lines_at_sleeps;  // one sleep per entry
        long lines_at_screenshot;
    };
    const std::vector<Case> cases = {
        {true, 0.5, 2.0, {2, 3, 4, 5}, 5},  // samples at 0, 0.5, 1.0, 1.5; none at 2.0
        {true, 0.3, 0.5, {2, 3}, 3},        // woken for the screenshot between samples
        {false, 5.0, 0.25, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.interval) + " / " + std::to_string(c.delay));
        logging = c.logging;
        settings.interval = c.interval;
        settings.screenshot_delay = c.delay;
        settings.screenshot_path = dir / "shot.png";
        SamplerRun run = begin(100);
        EXPECT_EQ(run_sampler_until_wake(settings, fake_clock, run), SamplerWake::screenshot);
        EXPECT_NEAR(virtual_now, c.delay, 1e-4);
        std::vector<long> lines;
        for (const Sleep& s : sleeps) lines.push_back(s.lines);
        EXPECT_EQ(lines, c.lines_at_sleeps);
        if (c.logging) {
            EXPECT_EQ(lines_in_log(), c.lines_at_screenshot);
        }
        write_shutdown_row();
    }
}

// After the screenshot was dropped (the display had closed), sampling goes on as before.
TEST_F(SamplerSchedule, DroppedScreenshotLeavesTheSamplesOnSchedule) {
    settings.interval = 0.5;
    settings.screenshot_delay = 1.0;
    settings.screenshot_path = dir / "shot.png";
    SamplerRun run = begin(2.2);
    ASSERT_EQ(run_sampler_until_wake(settings, fake_clock, run), SamplerWake::screenshot);
    run.screenshot = false;
    EXPECT_EQ(run_sampler_until_wake(settings, fake_clock, run), SamplerWake::stop);
    EXPECT_EQ(lines_in_log(), 1 + 5) << "samples at 0, 0.5, 1.0, 1.5 and 2.0";
}

// An interval that adding to the clock does not change would sample without ever sleeping.
TEST_F(SamplerSchedule, TinyIntervalSamplesAtMostOnceAMillisecond) {
    for (double interval : {1e-320, 1e-9, 0.0005}) {
        SCOPED_TRACE(interval);
        settings.interval = interval;
        SamplerRun run = begin(0.1);
        EXPECT_EQ(run_sampler_until_wake(settings, fake_clock, run), SamplerWake::stop);
        EXPECT_LE(lines_in_log(), 1 + 101);
        ASSERT_FALSE(sleeps.empty());
        for (const Sleep& s : sleeps) ASSERT_GE(s.seconds, min_sample_interval - 1e-5) << s.at;
        write_shutdown_row();
    }
}

}  // namespace
