// The GUI actions on widgets that are never drawn: what the scan, the selftest and the
// example data put into the text view and the two labels, with scans over a fixture process
// table (the selftest over the real /proc) and a temporary HOME for the trend cache.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/gui_actions.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/temp_dir.h"
#include "toolkit/widgets/check_button.h"
#include "toolkit/widgets/entry.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/text_view.h"

namespace {

const char* const bad_top = "pagelore: GUI top must be between 0 and 100 (empty = 10)";

// The scans read a fixture process table of this many swap users, one more than the largest
// row count asked for below that is not 100.
const int holder_count = 13;
const char* const total_line =
    "total swap in use by processes: 9178 kB (13 processes using swap)\n";

// Report rows: the lines after the total line.
int rows_of(const std::string& view_text) {
    return static_cast<int>(std::count(view_text.begin(), view_text.end(), '\n')) - 1;
}

class GuiActions : public testing::Test {
  protected:
    TempDir home;
    ScopedEnv home_env{"HOME", home.path.c_str()};
    // Widgets with no display: the actions only set their texts.
    Entry* entry = entry_new(145, 12, 740, 44);
    CheckButton* trend = check_button_new(545, 82, 740, 116);
    TextView* view = text_view_new(20, 152, 740, 512);
    Label* status = label_new("", 124, 720);
    Label* last_line = label_new("", 520, 720);
    ProcTree procs;

    void SetUp() override {
        entry->set_text("");
        trend->set_active(false);
        gui_action_widgets = GuiActionWidgets{entry, trend, view, status, last_line};
        for (int i = 0; i < holder_count; ++i)
            procs.add_process(4000 + i, "holder-" + std::to_string(i), std::to_string(700 + i));
        procs.add_process(4100, "no-swap", "0");
        gui_scan_roots.proc = procs.root();
    }
    void TearDown() override {
        gui_scan_roots = HostRoots{};
        gui_action_widgets = GuiActionWidgets{};
        delete entry;
        delete trend;
        delete view;
        delete status;
        delete last_line;
    }
    std::string cache_path() const { return home / ".cache/quarry/pagelore.cache"; }
};

TEST(SanitizeForDisplay, LeavesPrintableAsciiTabsAndNewlinesOnly) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"plain text\twith tab\n", "plain text\twith tab\n"},
        {"  1 x 5 kB \xE2\x96\xB2 +5 kB", "  1 x 5 kB ^ +5 kB"},
        {"\xE2\x96\xBC -5", "v -5"},
        {"\xE2\x82\xAC", "???"},  // another E2 character: each byte on its own
        {"\xE2\x96\xB3", "???"},
        {"\xE2\x96", "??"},  // an arrow cut short by the end of the text
        {"caf\xC3\xA9", "caf??"},
        {"\x1b[1;31mred\x1b[0m", "red"},
        {"\x1b[[A!", "!"},       // up to the first letter after the bracket
        {"left\x1b[2", "left"},  // no letter follows: dropped to the end
        {"a\x1b"
         "b",
         "a?b"},  // ESC without a bracket
        {"end\x1b", "end?"},
        {"cr\r\n", "cr?\n"},
        {std::string("nul\0del\x7f\x01", 9), "nul?del??"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitize_for_display(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(LastDisplayLine, IsTheLineOfTheLastByteThatIsNotANewline) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"\n\n", ""},
        {"single", "single"},
        {"total\nrow one\nrow two\n", "row two"},
        {"total\nrow\n\n\n", "row"},
        {"\n\nlast", "last"},
        {std::string(200, 'x') + "\n", std::string(110, 'x')},
        {"a\n" + std::string(111, 'y'), std::string(110, 'y')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(last_display_line(c.in), c.out) << testing::PrintToString(c.in);
}

TEST_F(GuiActions, ScanReadsTheLeadingNumberOfTheTopText) {
    struct Case {
        std::string top;
        int rows;  // -1: refused before any scan
    };
    const std::string injected = home / "injected.csv";
    const std::vector<Case> cases = {
        {"", 10},
        {" \t\r\n", 10},
        {"0", 0},
        {" 100 ", holder_count},
        {"007", 7},
        {"+5", 5},
        // the leading number only: what follows it never reaches the console run
        {"12abc", 12},
        {"2abc", 2},
        {"7x", 7},
        {"1 2", 1},
        {"5 --trend", 5},
        // no leading digits: zero rows, and never an option of the console run
        {"abc", 0},
        {"--help", 0},
        {"-n", 0},
        {"--logging=" + injected, 0},
        {"--logging=/x/f.csv", 0},
        {"101", -1},
        {"-1", -1},
        {"-5abc", -1},
        {"\t101\n", -1},
        // beyond int: must not wrap around into the range (4294967296 would read as 0)
        {"4294967296", -1},
        {"99999999999999999999", -1},
        {"-4294967295", -1},
    };
    trend->set_active(true);  // a scan that runs writes the trend cache
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.top));
        std::remove(cache_path().c_str());
        entry->set_text(c.top);
        gui_scan();
        if (c.rows >= 0) {
            EXPECT_EQ(status->text, "scan: rc 0");
            EXPECT_EQ(view->text.rfind(total_line, 0), 0u) << view->text;
            EXPECT_EQ(rows_of(view->text), c.rows) << view->text;
            EXPECT_TRUE(path_exists(cache_path()));
        } else {
            EXPECT_EQ(status->text, "scan: bad top");
            EXPECT_EQ(view->text, std::string(bad_top) + "\n");
            EXPECT_EQ(last_line->text, bad_top);
            EXPECT_FALSE(path_exists(cache_path()));
        }
    }
    EXPECT_FALSE(path_exists(injected));
    EXPECT_FALSE(path_exists("/x/f.csv"));
}

TEST_F(GuiActions, ScanKeepsTheTrendCacheOnlyWithTheBoxTicked) {
    gui_scan();
    EXPECT_EQ(status->text, "scan: rc 0");
    EXPECT_FALSE(path_exists(cache_path()));
    trend->set_active(true);
    gui_scan();
    EXPECT_TRUE(path_exists(cache_path()));
}

TEST_F(GuiActions, SelftestIgnoresTheWidgetsAndWritesTheCache) {
    entry->set_text("101");
    gui_selftest();
    EXPECT_EQ(status->text, "selftest: rc 0");
    EXPECT_NE(view->text.find("selftest: ok ("), std::string::npos) << view->text;
    EXPECT_EQ(last_line->text.rfind("selftest: ok (", 0), 0u) << last_line->text;
    EXPECT_TRUE(path_exists(cache_path()));
}

TEST_F(GuiActions, ExampleDataShowsArrowsAsAsciiAndTheClosingLine) {
    show_example_data("mock data (launch)");
    EXPECT_EQ(status->text, "mock data (launch)");
    EXPECT_EQ(last_line->text, "example swap ranking, postgres swap is growing");
    EXPECT_NE(view->text.find("524288 kB ^ +131072 kB\n"), std::string::npos) << view->text;
    EXPECT_NE(view->text.find("32768 kB v -32768 kB\n"), std::string::npos) << view->text;
    EXPECT_EQ(view->cursor, 0);
    EXPECT_EQ(view->top_line, 0);
}

TEST_F(GuiActions, ResultMessagesFollowTheOutputAndTheLastOneIsShownBelow) {
    RunResult result;
    result.output = "total\n";
    result.messages = {"pagelore: \x1b[1mfirst\x1b[0m", "second \xE2\x96\xB2"};
    result.status = 1;
    show_result(result, "scan: rc 1\r");
    EXPECT_EQ(view->text, "total\npagelore: first\nsecond ^\n");
    EXPECT_EQ(status->text, "scan: rc 1?");
    EXPECT_EQ(last_line->text, "second ^");
}

}  // namespace
