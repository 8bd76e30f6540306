// The history's chart as the real tools see it: xmllint validates the SVG, headless Chromium
// renders it, and the pixels show each line where its data puts it.
#include <unistd.h>

#include <gtest/gtest.h>

#include "history/history_svg.h"
#include "tests/gui/png_file.h"
#include "tests/history/history_fixture.h"
#include "tests/support/run_process.h"

namespace {

constexpr std::time_t t0 = day_start + 2 * 3600;

// Three samples twenty minutes apart: big peaks in the middle, small rises to the end.
void record_chart(HistoryTree& h) {
    const long big[] = {100000, 400000, 250000}, small[] = {50000, 60000, 150000};
    for (int i = 0; i < 3; ++i) {
        h.host_used(big[i] + small[i] + 10000);
        h.hold(100, "big", big[i], 50);
        h.hold(200, "small <&>", small[i], 60);
        ASSERT_EQ(h.record(t0 + i * 1200).status, 0);
    }
}

// Chromium's screenshot of the SVG at its own size; empty with why set when it cannot.
bool render_with_chromium(const std::string& svg, const std::string& png, std::string& why) {
    if (access("/usr/bin/chromium", X_OK) != 0) {
        why = "no /usr/bin/chromium here";
        return false;
    }
    TempDir profile;
    std::vector<std::string> argv = {
        "/usr/bin/chromium",
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--hide-scrollbars",
        "--user-data-dir=" + profile.path,
        "--window-size=" + std::to_string(chart_width) + "," + std::to_string(chart_height),
        "--screenshot=" + png,
        "file://" + svg};
    if (geteuid() == 0) argv.insert(argv.begin() + 2, "--no-sandbox");
    ProcessOptions options;
    options.timeout_ms = 60000;
    options.set_env = {"HOME=" + profile.path};
    ProcessResult r = run_process(argv, options);
    if (r.status != 0 || !path_exists(png)) {
        why = "chromium failed: " + r.err.substr(0, 500);
        return false;
    }
    return true;
}

// The colour at (x, y) and around it, a line being a few pixels wide.
bool colour_near(const DecodedPng& image, double x, double y, ChartRgb want) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            const unsigned char* p =
                &image.rgb[(static_cast<std::size_t>(py) * image.width + px) * 3];
            if (std::abs(p[0] - want.r) <= 8 && std::abs(p[1] - want.g) <= 8 &&
                std::abs(p[2] - want.b) <= 8)
                return true;
        }
    return false;
}

TEST(HistoryChart, ValidatesAndChromiumDrawsEachPeakWhereItsDataPutsIt) {
    HistoryTree h;
    record_chart(h);
    const std::string svg = h.dir / "chart.svg";
    RunResult r = h.history(t0 + 3600, {"--since", "-1h", "--svg", svg});
    ASSERT_EQ(r.status, 0) << (r.messages.empty() ? "" : r.messages[0]);
    ProcessResult lint = run_process({"/usr/bin/xmllint", "--noout", svg});
    EXPECT_EQ(lint.status, 0) << lint.err;

    std::string why;
    const std::string png = h.dir / "chart.png";
    if (!render_with_chromium(svg, png, why)) GTEST_SKIP() << why;
    DecodedPng image;
    ASSERT_TRUE(decode_png(png, image, why)) << why;
    ASSERT_EQ(image.width, chart_width);
    // The rows as the history ranks them: big grew most (blue), small is second (green). The
    // kB axis ends at 500000 (the host's 470000 rounded up): each point is at its slot and kB.
    const long long top = 500000;
    const int start = history_slot(t0, t0 + 3600, t0);
    const int middle = history_slot(t0, t0 + 3600, t0 + 1200);
    const int end = history_slot(t0, t0 + 3600, t0 + 2400);
    const ChartRgb blue{0x09, 0x69, 0xda}, green{0x1a, 0x7f, 0x37}, white{0xff, 0xff, 0xff};
    EXPECT_TRUE(colour_near(image, chart_x(middle), chart_y(400000, top), blue));  // big's peak
    EXPECT_TRUE(colour_near(image, chart_x(start), chart_y(100000, top), blue));
    EXPECT_TRUE(colour_near(image, chart_x(end), chart_y(150000, top), green));  // small's peak
    // Where no line passes the window's background shows.
    EXPECT_TRUE(colour_near(image, chart_x(middle), chart_y(480000, top), white));
    EXPECT_FALSE(colour_near(image, chart_x(middle), chart_y(150000, top), blue));
}

TEST(HistoryChart, AChartThatCannotBeWrittenIsStatusOneAndNoText) {
    HistoryTree h;
    record_chart(h);
    RunResult r = h.history(t0 + 3600, {"--svg", h.dir / "missing-dir/x/../../chart.svg/"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].rfind("pagelore: error: cannot write chart ", 0), 0u) << r.messages[0];
}

}  // namespace
