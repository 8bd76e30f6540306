// The common option parser in-process, where the state it leaves behind matters.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "app/identity.h"
#include "app/options.h"
#include "app/theme.h"
#include "toolkit/render/render_mode.h"
#include "tests/support/expected_text.h"
#include "toolkit/render/rounded_style.h"

namespace {

// Runs the parser as the program would, with "pagelore" in argv[0]. The pointers borrow the
// strings of args, which outlive the call. The result comes back as a plain number: 0 to carry on,
// 1 after --help, 2 for a usage error. The columns default to the application's own; an empty list
// stands for an application that has nothing to log.
int parse(const std::vector<std::string>& args, CommonOptions& options,
          const std::vector<std::string>& columns = log_columns) {
    // No null pointer follows the last entry, so argc alone tells the parser where the arguments
    // end.
    std::vector<const char*> argv{"pagelore"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return static_cast<int>(parse_common_options(static_cast<int>(argv.size()), argv.data(),
                                                 app_name, app_version, app_help, app_options,
                                                 columns, options));
}

// Trace text for a failing case. The brackets keep blanks and empty words visible: {"--geometry",
// " 7680x4320"} gives "[--geometry] [ 7680x4320] ".
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += "[" + w + "] ";
    return text;
}

// Parsing writes to the process-wide current_theme and rounded_style as well as to its options, so
// tests that look at either need a known start.
class OptionParser : public testing::Test {
  protected:
    // A theme variable inherited from the shell would choose a theme in tests that expect none, so
    // it is removed, and what earlier tests left in the globals is cleared.
    void SetUp() override {
        unsetenv("BRAMBLE_THEME");
        unsetenv("BRAMBLE_ROUNDED");
        current_theme = nullptr;
        rounded_style = RoundedStyle{};
    }
    // Two tests set the variable, and tests outside this fixture share the process.
    void TearDown() override { unsetenv("BRAMBLE_THEME"); }
};

TEST_F(OptionParser, FieldsTakeTheirValuesAndLaterOnesWin) {
    struct Case {
        std::vector<std::string> args;
        CommonOptions want;
    };
    // Starts from default options and changes the named fields, so each expectation also says that
    // the fields it leaves out keep their defaults.
    auto with = [](auto change) {
        CommonOptions o;
        change(o);
        return o;
    };
    // Later settings replace earlier ones and do not add up: --verbose --quiet gives -1, not 0. A
    // value in the next argument is taken even when it begins with dashes, as --two.png is.
    const std::vector<Case> cases = {
        {{}, CommonOptions{}},
        {{"--verbose", "--quiet"}, with([](CommonOptions& o) { o.verbosity = -1; })},
        {{"--quiet", "--verbose"}, with([](CommonOptions& o) { o.verbosity = 1; })},
        {{"--geometry", "800x600"}, with([](CommonOptions& o) {
             o.width = 800;
             o.height = 600;
         })},
        {{"--geometry=800x600", "--geometry", " 7680x4320"}, with([](CommonOptions& o) {
             // The blank before the width is accepted, and the later option replaces both numbers
             // of the earlier one.
             o.width = 7680;
             o.height = 4320;
         })},
        {{"--fullscreen"}, with([](CommonOptions& o) { o.fullscreen = true; })},
        {{"--screenshot=a=b.png"}, with([](CommonOptions& o) { o.screenshot_path = "a=b.png"; })},
        {{"--screenshot", "one.png", "--screenshot", "--two.png"},
         with([](CommonOptions& o) { o.screenshot_path = "--two.png"; })},
        {{"--logging", "log.csv"}, with([](CommonOptions& o) { o.logging_path = "log.csv"; })},
        {{"--interval", "0.25"}, with([](CommonOptions& o) { o.interval = 0.25; })},
        {{"--interval=2", "--interval", "7.5"}, with([](CommonOptions& o) { o.interval = 7.5; })},
        {{"--render-mode", "prerender"},
         with([](CommonOptions& o) { o.render_mode = "prerender"; })},
        {{"--prerender"}, with([](CommonOptions& o) { o.prerender = true; })},
        {{"--top=5", "--trend", "-n", "5", "plain", "-", "--selftest"}, with([](CommonOptions& o) {
             // The application's own options, plain words and a lone dash are passed on in the
             // order given.
             o.app_args = {"--top=5", "--trend", "-n", "5", "plain", "-", "--selftest"};
         })},
        {{"--top", "5", "--fullscreen"}, with([](CommonOptions& o) {
             // The 5 stays an argument of its own after --top, and parsing goes on behind it:
             // --fullscreen is still taken as a common option.
             o.app_args = {"--top", "5"};
             o.fullscreen = true;
         })},
        // everything from --logic on is the application's, unexamined
        {{"--logic", "--theme", "nord"}, with([](CommonOptions& o) {
             o.app_args = {"--logic", "--theme", "nord"};
         })},
        {{"--quiet", "--logic", "run", "--verbose", "--help", "--tops"}, with([](CommonOptions& o) {
             // --quiet came before --logic and counts. --verbose and --help come after it, so
             // verbosity stays -1 and the result is 0, not the 1 of a help request.
             o.verbosity = -1;
             o.app_args = {"--logic", "run", "--verbose", "--help", "--tops"};
         })},
        {{"--logic=x", "--selftest=1"}, with([](CommonOptions& o) {
             o.app_args = {"--logic=x", "--selftest=1"};
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        CommonOptions o;
        ASSERT_EQ(parse(c.args, o), 0);
        // SetUp cleared the variable and no case has --theme ahead of --logic, so no theme may be
        // chosen.
        EXPECT_EQ(o.theme, nullptr);
        EXPECT_EQ(o.width, c.want.width);
        EXPECT_EQ(o.height, c.want.height);
        EXPECT_EQ(o.fullscreen, c.want.fullscreen);
        EXPECT_EQ(o.screenshot_path, c.want.screenshot_path);
        EXPECT_EQ(o.verbosity, c.want.verbosity);
        EXPECT_EQ(o.logging_path, c.want.logging_path);
        // Exact comparison works here because 0.25 and 7.5 have exact binary forms.
        EXPECT_EQ(o.interval, c.want.interval);
        EXPECT_EQ(o.render_mode, c.want.render_mode);
        EXPECT_EQ(o.prerender, c.want.prerender);
        EXPECT_EQ(o.app_args, c.want.app_args);
    }
}

// Pointers are compared, not names: the options and the global must lead to the same element of
// theme_table. --theme beats BRAMBLE_THEME, the last --theme beats the one before, and an empty
// variable chooses nothing. A --theme after --logic does not count, which leaves the environment's
// choice in force, as with monokai.
TEST_F(OptionParser, ThemeAndCurrentThemeNameTheSameRow) {
    struct Case {
        std::vector<std::string> args;
        const char* environment;  // BRAMBLE_THEME, null: unset
        const Theme* want;
    };
    const std::vector<Case> cases = {
        {{"--theme", "nord"}, nullptr, &theme_table[6]},
        {{"--theme=github-dark"}, nullptr, &theme_table[0]},
        {{"--theme", "nord", "--theme", "solarized-light"}, nullptr, &theme_table[11]},
        {{}, "dracula", &theme_table[2]},
        {{"--theme", "dracula"}, "nord", &theme_table[2]},
        {{}, "", nullptr},
        {{"--logic", "--theme", "nord"}, nullptr, nullptr},
        {{"--logic", "--theme", "nord"}, "monokai", &theme_table[3]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args) + (c.environment ? c.environment : "(unset)"));
        if (c.environment)
            setenv("BRAMBLE_THEME", c.environment, 1);
        else
            unsetenv("BRAMBLE_THEME");
        // SetUp ran once for the whole loop, so the row of the case before is cleared here.
        // Otherwise it could hide a parse that set nothing.
        current_theme = nullptr;
        CommonOptions o;
        ASSERT_EQ(parse(c.args, o), 0);
        EXPECT_EQ(o.theme, c.want);
        EXPECT_EQ(current_theme, c.want);
    }
}

TEST_F(OptionParser, RoundedStyleFollowsTheFinalTheme) {
    setenv("BRAMBLE_THEME", "github-light", 1);
    CommonOptions light;
    ASSERT_EQ(parse({}, light), 0);
    EXPECT_TRUE(rounded_style.enabled);
    EXPECT_EQ(rounded_style.backdrop.r, 0xff);
    EXPECT_EQ(rounded_style.backdrop.g, 0xff);
    EXPECT_EQ(rounded_style.backdrop.b, 0xff);
    EXPECT_EQ(rounded_style.shadow_opacity, 0.18);

    // Back to the defaults, so that the values checked next were written by the next parse.
    rounded_style = RoundedStyle{};
    CommonOptions dark;
    ASSERT_EQ(parse({"--theme", "dracula"}, dark), 0);
    EXPECT_TRUE(rounded_style.enabled);
    EXPECT_EQ(rounded_style.backdrop.r, 0x28);
    EXPECT_EQ(rounded_style.backdrop.g, 0x2a);
    EXPECT_EQ(rounded_style.backdrop.b, 0x36);
    EXPECT_EQ(rounded_style.shadow_opacity, 0.45);

    // Neither source names a theme now, and the style has to be off after the parse.
    unsetenv("BRAMBLE_THEME");
    rounded_style = RoundedStyle{};
    CommonOptions none;
    ASSERT_EQ(parse({}, none), 0);
    EXPECT_FALSE(rounded_style.enabled);
}

// The mode is process-wide and read from BRAMBLE_RENDER_MODE once, on first use, so each case
// runs in a fresh copy of this test program.
TEST(RenderModeOption, CommandLineBeatsTheEnvironment) {
    // The threadsafe style starts the test binary again for each EXPECT_EXIT instead of only
    // forking, so a mode that this process has already read is not inherited by the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* environment;  // null: unset
        std::vector<std::string> args;
        RenderMode want;
    };
    // Prerender, given as a mode or as its own option, runs as Retained. --prerender also wins
    // over --render-mode dirty whichever of the two comes first, unlike repeated --render-mode
    // options, where the last one counts.
    const std::vector<Case> cases = {
        {nullptr, {}, RenderMode::Retained},
        {"immediate", {}, RenderMode::Immediate},
        {"dirty", {"--fullscreen"}, RenderMode::Dirty},
        {"immediate", {"--render-mode", "dirty"}, RenderMode::Dirty},
        {"dirty", {"--render-mode=retained"}, RenderMode::Retained},
        {"dirty", {"--render-mode", "prerender"}, RenderMode::Retained},
        {"dirty", {"--prerender"}, RenderMode::Retained},
        {"immediate", {"--render-mode", "dirty", "--prerender"}, RenderMode::Retained},
        {"immediate", {"--prerender", "--render-mode", "dirty"}, RenderMode::Retained},
        {nullptr, {"--render-mode", "immediate"}, RenderMode::Immediate},
        {"dirty",
         {"--render-mode", "immediate", "--render-mode", "retained"},
         RenderMode::Retained},
        // after --logic nothing is a common option
        {"immediate", {"--logic", "--render-mode", "dirty"}, RenderMode::Immediate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args) + (c.environment ? c.environment : "(unset)"));
        // The child reports through its exit status: the mode's number, or 100 plus the parser's
        // result, so a refusal with 2 shows up as 102 and not as a mode. The variable must be set
        // before anything asks for the mode.
        EXPECT_EXIT(
            {
                if (c.environment)
                    setenv("BRAMBLE_RENDER_MODE", c.environment, 1);
                else
                    unsetenv("BRAMBLE_RENDER_MODE");
                CommonOptions o;
                int rc = parse(c.args, o);
                _exit(rc == 0 ? static_cast<int>(render_mode()) : 100 + rc);
            },
            testing::ExitedWithCode(static_cast<int>(c.want)), "");
    }
}

// With no columns, logging is refused before its value is looked at: --logging without a file and
// --interval=0 get the same message as well-formed uses.
TEST_F(OptionParser, WithoutSampleColumnsLoggingIsRefused) {
    // One expected text serves both ways out: on stderr behind the error line with result 2, and
    // on stdout alone with result 1 for --help.
    const std::string usage =
        "usage: pagelore [common options] [app options]\n" + std::string(app_help) + "\n" +
        expected_common_options_block +
        "  --logging/--interval   not supported by this app: one-shot file/content\n"
        "operation, no sampled state (see README)\n";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--logging", "x.csv"}, "--logging not supported by this app"},
        {{"--logging"}, "--logging not supported by this app"},
        {{"--logging="}, "--logging not supported by this app"},
        {{"--interval", "5"}, "--interval not supported by this app (logging is N/A, see README)"},
        {{"--interval=0"}, "--interval not supported by this app (logging is N/A, see README)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        CommonOptions o;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int rc = parse(c.args, o, {});
        // Both captures end before the first check, since gtest prints its failures to stdout and
        // they would be swallowed.
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, 2);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, "error: " + c.message + "\n" + usage);
        // The refused path, x.csv in the first case, must not be left in the options.
        EXPECT_EQ(o.logging_path, "");
    }
    CommonOptions o;
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse({"--help"}, o, {}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), usage);
}

// An empty help text must not leave a blank line between the usage line and the option block.
TEST(CommonUsage, EmptyHelpLineIsLeftOut) {
    std::string text = common_usage("tool", "", {"a"});
    EXPECT_EQ(text.substr(0, text.find("  --help")),
              "usage: tool [common options] [app options]\ncommon options:\n");
    // The column names given by the application are appended to the fixed header fields, here "a"
    // after event.
    EXPECT_NE(text.find("  --logging FILE.csv     CSV log (append; header timestamp,app,event,a)\n"
                        "  --interval SECONDS"),
              std::string::npos);
}

// The index is passed by reference and moves on only when the value is the next argument, so that
// the caller's loop skips it.
TEST(OptionValue, TakesTextAfterFirstEqualsOrTheNextArgument) {
    const char* argv[] = {"prog", "--x=a=b", "--x=", "--x", "--next", "--x"};
    const int argc = 6;
    struct Case {
        int index;
        bool found;
        std::string value;
        int index_after;
    };
    // At 3, --x takes --next in spite of its dashes and the index becomes 4. At 5 nothing follows,
    // so the call fails and the index stays.
    const Case cases[] = {
        {1, true, "a=b", 1},
        {2, true, "", 2},
        {3, true, "--next", 4},
        {5, false, "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(argv[c.index]);
        int index = c.index;
        // A non-empty start shows that "--x=" really stores an empty value instead of leaving the
        // string alone.
        std::string value = "unchanged";
        EXPECT_EQ(option_value(argv[index], index, argc, argv, value), c.found);
        if (c.found) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(index, c.index_after);
    }
}

// Sharing the beginning is not enough: in --loggingx the name is followed by neither the end nor
// an equals sign, and --loggin stops short of it.
TEST(OptionValue, AnOptionIsItsNameAloneOrFollowedByEquals) {
    struct Case {
        const char* arg;
        bool matches;
    };
    const Case cases[] = {
        {"--logging", true},   {"--logging=", true},   {"--logging=a=b", true},
        {"--loggingx", false}, {"--loggin", false},    {"-logging", false},
        {"", false},           {"--logging x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_option(c.arg, "--logging"), c.matches) << c.arg;
}

}  // namespace
