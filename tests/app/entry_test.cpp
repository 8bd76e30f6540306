// The real binary: common options, help, themes, usage errors and the choice of face.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/expected_text.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace {

// Compared byte for byte, on stdout after --help and, through usage_error, on stderr after a
// refused option. The shared options block is spliced in after the app options line, so a change
// to the program's help has to be made here too or most of the error cases fail with it.
const std::string usage_text =
    "usage: pagelore [common options] [app options]\n"
    "app options: --logic --selftest --top --trend (common options come first; --logic ... is "
    "verbatim)\n" +
    std::string(expected_common_options_block) +
    "  --logging FILE.csv     CSV log (append; header "
    "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb)\n"
    "  --interval SECONDS     logging sample interval (default 5, must be > 0)\n";

// Expected on stdout with status 0 for a bare --theme, and on stderr with status 2 below the
// message for an unknown name. Order and spacing count, since the whole text is compared.
const std::string theme_list =
    "Available themes (--theme <name> or BRAMBLE_THEME=<name>):\n"
    "  github-dark          GitHub Primer dark; most-installed VS Code color theme family. (dark)\n"
    "  one-dark             Atom One Dark blue-grey dark theme. (dark)\n"
    "  dracula              Dark purple-grey with candy-bright pink, purple, green and cyan. "
    "(dark)\n"
    "  monokai              Sublime-era olive-black with hot pink, lime and orange. (dark)\n"
    "  tokyo-night          Deep blue-black city-night palette with neon blue and violet. (dark)\n"
    "  catppuccin-mocha     Soothing pastel dark flavour of Catppuccin. (dark)\n"
    "  nord                 Arctic north-bluish polar-night and frost palette. (dark)\n"
    "  solarized-dark       CIELAB-designed low-contrast teal-on-navy classic. (dark)\n"
    "  gruvbox-dark         Warm retro-groove browns, cream, mustard and orange. (dark)\n"
    "  github-light         GitHub Primer light; familiar white and blue-grey. (light)\n"
    "  catppuccin-latte     Pastel light flavour of Catppuccin. (light)\n"
    "  solarized-light      Ink-on-cream Solarized counterpart sharing the accent set. (light)\n";

// The report of --logic mock does not depend on the machine, so it can be compared exactly. Many
// cases below use it to show that the options before it were accepted and that the console ran.
const std::string mock_output = expected_example_report;

// Also serves as a marker: a run that ends in this text got through every option placed before
// --version.
const std::string version_text = "pagelore 1.0.0\n";
const std::string unknown_logic = "pagelore: unknown logic command\n";
// With display_set in the environment this text and status 1 show that the GUI was chosen.
const std::string no_display = "pagelore: cannot open display\n";
// A socket path that nothing can ever create (no file can be made under /proc/self), so a
// run that wrongly took the GUI branch fails visibly, whatever servers this machine runs.
const std::string display_set = "DISPLAY=/proc/self/no-x-server:0";

// Errors of the common parser start with "error: ", while those of the console start with
// "pagelore: "; the prefix tells which of the two refused an argument.
std::string usage_error(const std::string& message) {
    return "error: " + message + "\n" + usage_text;
}
// Here the theme list follows the message, not the usage text. The name is quoted as it was given,
// so an empty one shows as ''.
std::string unknown_theme(const std::string& name) {
    return "error: unknown theme '" + name + "'\n" + theme_list;
}

// Brackets keep empty words and stray blanks visible in a failure's trace: {"--logic", ""} becomes
// "[--logic] [] ".
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += "[" + w + "] ";
    return text;
}

// Every run gets its own HOME, so that trend caches never touch the user's.
class ProgramEntry : public testing::Test {
  protected:
    // A failed assertion here keeps the test body from running, so no program is started with an
    // empty HOME.
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/pagelore-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure there instead of throwing, so a
        // leftover directory does not fail a test that passed.
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    // Starts the program with args in a controlled environment and returns its status and output.
    // Tests that need another executable, such as the copied one, call run_process themselves and
    // have to set up the environment again.
    ProcessResult run(const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {},
                      ProcessOptions::Output output = ProcessOptions::Output::Collected) {
        std::vector<std::string> argv{pagelore_binary()};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.output = output;
        // These would leak in from the shell that runs the tests: an inherited DISPLAY would send
        // runs without arguments to the GUI, and an inherited theme name could fail them. A test
        // that wants one passes it in env, and relies on that value winning over the removal.
        options.unset_env = {"BRAMBLE_THEME", "BRAMBLE_RENDER_MODE", "DISPLAY"};
        options.set_env = env;
        options.set_env.push_back("HOME=" + home);
        return run_process(argv, options);
    }

    // Rows are written as plain brace lists, so the order of the fields matters: arguments, extra
    // environment, exit status, stdout, stderr.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        std::string out;
        std::string err;
    };

    // Every row is a new process, but the rows of one test share its home directory. The EXPECT
    // checks do not stop the loop, so one broken row does not hide the others.
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(joined(c.args) + joined(c.env));
            ProcessResult r = run(c.args, c.env);
            EXPECT_EQ(r.status, c.status);
            // Both streams are compared whole: an empty expected text demands silence, and a
            // message on the wrong stream fails twice.
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, c.err);
        }
    }

    // Set by SetUp and removed with all it holds by TearDown, so tests also put their own files
    // here, such as the database, the screenshot and the copied program.
    std::string home;
};

// The first option that ends the run wins and the rest is not parsed: --tops alone is a usage
// error, yet "--help --tops" prints the help. --theme counts as bare when it is the last word or
// when the next word starts with "--".
TEST_F(ProgramEntry, HelpVersionAndThemeListEndTheRunWithZero) {
    check({
        {{"--help"}, {}, 0, usage_text, ""},
        {{"-h"}, {}, 0, usage_text, ""},
        {{"--help", "--version"}, {}, 0, usage_text, ""},
        {{"--help", "--tops"}, {}, 0, usage_text, ""},
        {{"--version"}, {}, 0, version_text, ""},
        {{"--version", "--help"}, {}, 0, version_text, ""},
        {{"--version", "--geometry", "1x1"}, {}, 0, version_text, ""},
        {{"--theme"}, {}, 0, theme_list, ""},
        {{"--theme", "--fullscreen"}, {}, 0, theme_list, ""},
        // the argument after a bare --theme is not examined at all
        {{"--theme", "--tops"}, {}, 0, theme_list, ""},
        {{"--fullscreen", "--theme"}, {}, 0, theme_list, ""},
    });
}

// Only a word starting with two dashes leaves --theme bare, so "-x" is taken as a name. "--theme="
// gives an empty name, which is unknown and does not ask for the list. Names are matched exactly,
// with case and blanks. A bad name in the environment stops the run before a logic command or the
// GUI is reached.
TEST_F(ProgramEntry, UnknownThemeListsThemesOnStderrAndExitsTwo) {
    check({
        {{"--theme", "-x"}, {}, 2, "", unknown_theme("-x")},
        {{"--theme="}, {}, 2, "", unknown_theme("")},
        {{"--theme", "Nord"}, {}, 2, "", unknown_theme("Nord")},
        {{"--theme=nord "}, {}, 2, "", unknown_theme("nord ")},
        {{"--theme", "bogus", "--help"}, {}, 2, "", unknown_theme("bogus")},
        {{"--logic", "mock"}, {"BRAMBLE_THEME=bogus"}, 2, "", unknown_theme("bogus")},
        {{"--logic", "mock"}, {"BRAMBLE_THEME=Nord"}, 2, "", unknown_theme("Nord")},
        {{}, {"BRAMBLE_THEME=bogus", display_set}, 2, "", unknown_theme("bogus")},
    });
}

// An empty BRAMBLE_THEME counts as not set, whereas an empty name on the command line is an error.
// The last row also fixes an order: the theme is checked before the word after --logic, or the
// answer would be the unknown logic command.
TEST_F(ProgramEntry, KnownThemeFromCommandLineOrEnvironmentContinues) {
    check({
        {{"--theme", "nord", "--logic", "mock"}, {}, 0, mock_output, ""},
        {{"--theme=github-light", "--logic", "mock"}, {}, 0, mock_output, ""},
        {{"--logic", "mock"}, {"BRAMBLE_THEME=nord"}, 0, mock_output, ""},
        {{"--logic", "mock"}, {"BRAMBLE_THEME="}, 0, mock_output, ""},
        // the command line wins over the environment, even over a name that is not known
        {{"--theme", "dracula", "--logic", "mock"}, {"BRAMBLE_THEME=bogus"}, 0, mock_output, ""},
        // after --logic nothing is a common option, so the environment decides
        {{"--logic", "--theme", "nord"}, {"BRAMBLE_THEME=bogus"}, 2, "", unknown_theme("bogus")},
    });
}

// Options that need a value take the next word whatever it looks like, so "--geometry
// --fullscreen" complains about the value '--fullscreen'. An empty value after "=" is an invalid
// value for --geometry and --interval, but a missing one for --screenshot, --logging and
// --render-mode.
TEST_F(ProgramEntry, UsageErrorsPrintMessageAndWholeUsage) {
    check({
        {{"--geometry"}, {}, 2, "", usage_error("--geometry needs WxH")},
        {{"--geometry", "--fullscreen"},
         {},
         2,
         "",
         usage_error("invalid --geometry '--fullscreen' (want WxH, 200x150..7680x4320)")},
        {{"--geometry="},
         {},
         2,
         "",
         usage_error("invalid --geometry '' (want WxH, 200x150..7680x4320)")},
        {{"--screenshot"}, {}, 2, "", usage_error("--screenshot needs a file")},
        {{"--screenshot="}, {}, 2, "", usage_error("--screenshot needs a file")},
        {{"--logging"}, {}, 2, "", usage_error("--logging needs a file")},
        {{"--logging="}, {}, 2, "", usage_error("--logging needs a file")},
        {{"--interval"}, {}, 2, "", usage_error("--interval needs seconds")},
        {{"--interval="}, {}, 2, "", usage_error("invalid --interval '' (must be a number > 0)")},
        {{"--interval", "0"},
         {},
         2,
         "",
         usage_error("invalid --interval '0' (must be a number > 0)")},
        {{"--interval", "-1"},
         {},
         2,
         "",
         usage_error("invalid --interval '-1' (must be a number > 0)")},
        {{"--interval", "nan"},
         {},
         2,
         "",
         usage_error("invalid --interval 'nan' (must be a number > 0)")},
        {{"--interval=5s"},
         {},
         2,
         "",
         usage_error("invalid --interval '5s' (must be a number > 0)")},
        {{"--render-mode"}, {}, 2, "", usage_error("--render-mode needs immediate|dirty|retained")},
        {{"--render-mode="},
         {},
         2,
         "",
         usage_error("--render-mode needs immediate|dirty|retained")},
        {{"--render-mode", "fast"},
         {},
         2,
         "",
         usage_error("invalid --render-mode 'fast' (want immediate|dirty|retained)")},
        {{"--render-mode=Dirty"},
         {},
         2,
         "",
         usage_error("invalid --render-mode 'Dirty' (want immediate|dirty|retained)")},
        {{"--tops"}, {}, 2, "", usage_error("unknown option --tops")},
        {{"--"}, {}, 2, "", usage_error("unknown option --")},
        {{"--fullscreen=yes"}, {}, 2, "", usage_error("unknown option --fullscreen=yes")},
        {{"--selftestx"}, {}, 2, "", usage_error("unknown option --selftestx")},
        {{"--logic-x"}, {}, 2, "", usage_error("unknown option --logic-x")},
        // the first error ends the parse
        {{"--tops", "--geometry"}, {}, 2, "", usage_error("unknown option --tops")},
        {{"--geometry", "1x1", "--theme", "bogus"},
         {},
         2,
         "",
         usage_error("invalid --geometry '1x1' (want WxH, 200x150..7680x4320)")},
    });
}

// An accepted value lets the parse go on to --version; a refused one stops it with the message.
TEST_F(ProgramEntry, GeometryAcceptsWhatScanfWouldAndNothingThatOverflows) {
    // Blanks and a plus sign may stand before either number, as scanf's integer conversion skips
    // them, and leading zeros stay decimal: "0800x0600" is 800 by 600. The smallest and the
    // largest size are themselves allowed.
    const std::vector<std::string> accepted = {
        "800x600",  "200x150",  "7680x4320", " 800x600",  "\t800x600",
        "+800x600", "800x 600", "800x+600",  "0800x0600",
    };
    // The x must follow the first number directly and nothing may follow the second, not even a
    // blank. The large numbers are chosen to look valid if cut to 32 bits: 4294968096 is 2^32 +
    // 800, 4294967896 is 2^32 + 600, and -4294966696 + 2^32 is 600.
    const std::vector<std::string> refused = {
        "800x600px",
        "800X600",
        "199x600",
        "7681x600",
        "800x149",
        "800x4321",
        "800x600 ",
        "800 x600",
        "x600",
        "800x",
        "800",
        "-800x600",
        "+-800x600",
        "0x800x600",
        "800x600x1",
        // beyond an int: must not wrap around into the valid range
        "4294968096x600",
        "800x4294967896",
        "800x-4294966696",
        "99999999999999999999999x600",
        "800x99999999999999999999999",
    };
    for (const std::string& value : accepted) {
        SCOPED_TRACE(value);
        // Both spellings, the value as its own word and after "=", have to reach the same check
        // with blanks and signs intact.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--geometry", value, "--version"},
              std::vector<std::string>{"--geometry=" + value, "--version"}}) {
            ProcessResult r = run(args);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, version_text);
            EXPECT_EQ(r.err, "");
        }
    }
    for (const std::string& value : refused) {
        SCOPED_TRACE(value);
        ProcessResult r = run({"--geometry", value, "--version"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  usage_error("invalid --geometry '" + value + "' (want WxH, 200x150..7680x4320)"));
    }
}

TEST_F(ProgramEntry, AcceptedCommonOptionsLetTheParseContinue) {
    // "a=b.png" shows that an equals sign inside the value does not break the option's name, and
    // "--shot.png" that a file name may begin with dashes. The render mode prerender is accepted
    // although the error message for a bad mode does not list it.
    const std::vector<std::vector<std::string>> cases = {
        {"--interval", "0.25"},
        {"--interval=5"},
        {"--interval", "1e-3"},
        {"--screenshot=a=b.png"},
        {"--screenshot", "--shot.png"},
        {"--logging", "x.csv"},
        {"--logging=x.csv"},
        {"--render-mode", "immediate"},
        {"--render-mode=dirty"},
        {"--render-mode", "retained"},
        {"--render-mode", "prerender"},
        {"--prerender"},
        {"--fullscreen"},
        {"--verbose"},
        {"--quiet"},
        {"--theme", "solarized-light"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::vector<std::string> with_version = args;
        with_version.push_back("--version");
        SCOPED_TRACE(joined(with_version));
        ProcessResult r = run(with_version);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, version_text);
        EXPECT_EQ(r.err, "");
    }
}

// The word after --logic is matched exactly and picks the command. Mock ignores what follows it,
// while run and metrics parse it themselves and refuse what they do not know. In the last row the
// first --theme belongs to the common parser and the second to metrics. Run's --version answers
// with another number than the common one, which shows who replied.
TEST_F(ProgramEntry, LogicCommandsDispatchOnTheWordAfterIt) {
    check({
        {{"--logic"}, {}, 2, "", unknown_logic},
        {{"--logic", "--help"}, {}, 2, "", unknown_logic},
        {{"--logic", "--version"}, {}, 2, "", unknown_logic},
        {{"--logic", "Mock"}, {}, 2, "", unknown_logic},
        {{"--logic", ""}, {}, 2, "", unknown_logic},
        {{"--logic", "mock"}, {}, 0, mock_output, ""},
        {{"--logic", "mock", "--bogus"}, {}, 0, mock_output, ""},
        {{"--verbose", "--logic", "mock"}, {display_set}, 0, mock_output, ""},
        // "--logic" only counts as the first application argument
        {{"-n", "3", "--logic", "mock"}, {}, 2, "", "pagelore: unknown option --logic\n"},
        // words after "run" reach the console untouched, though they look like common options
        {{"--logic", "run", "--version"}, {}, 0, "pagelore 0.1.0\n", ""},
        {{"--logic", "run", "--theme", "nord"},
         {},
         2,
         "",
         "pagelore: error: console-only app: GUI option --theme is not supported\n"},
        {{"--logic", "run", "--top"}, {}, 2, "", "pagelore: unknown option --top\n"},
        {{"--logic", "Metrics"}, {}, 2, "", unknown_logic},
        {{"--theme", "nord", "--logic", "metrics", "--theme", "nord"},
         {},
         2,
         "",
         "pagelore: error: unknown metrics option --theme\n"},
    });
}

// A report whose numbers depend on this machine's processes: check its shape.
void expect_report(const ProcessResult& r, int max_rows) {
    // Static, so that each pattern is compiled once for all calls. regex_match has to cover the
    // whole line, its newline included.
    static const std::regex total(
        "total swap in use by processes: [0-9]+ kB \\([0-9]+ processes using swap\\)\n");
    // A right-aligned number, a name column exactly 20 characters wide, the size in kB, and
    // whatever the report adds after it.
    static const std::regex row(" *[0-9]+ .{20} +[0-9]+ kB.*\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    size_t end = r.out.find('\n');
    // An ASSERT leaves only this function; the calling test goes on with its next check.
    ASSERT_NE(end, std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_match(r.out.substr(0, end + 1), total)) << r.out;
    int rows = 0;
    // The step uses the end found in the body, so each round starts just past the last newline.
    // Leaving by break skips ++rows: a total line, one row and the selftest line give rows = 1.
    for (size_t start = end + 1; start < r.out.size(); start = end + 1, ++rows) {
        end = r.out.find('\n', start);
        ASSERT_NE(end, std::string::npos) << r.out;
        std::string line = r.out.substr(start, end + 1 - start);
        if (line.rfind("selftest: ok (", 0) == 0) break;
        EXPECT_TRUE(std::regex_match(line, row)) << line;
    }
    // Only an upper limit can be checked, since the machine may have fewer processes in swap than
    // asked for, or none.
    EXPECT_LE(rows, max_rows) << r.out;
}

// One application argument is enough to choose the console, even when DISPLAY is set. Without -n
// the report has at most 10 rows.
TEST_F(ProgramEntry, ApplicationArgumentsRunTheConsoleEvenWithDisplay) {
    expect_report(run({"-n", "3"}, {display_set}), 3);
    expect_report(run({"--theme", "nord", "-n", "2"}, {display_set}), 2);
    expect_report(run({"--logic", "run"}, {display_set}), 10);
    expect_report(run({"--logic", "run", "-n", "1"}), 1);
    // the application's own option reaches the console, which does not know it
    check({{{"--top", "5"}, {display_set}, 2, "", "pagelore: unknown option --top\n"},
           {{"--top=5"}, {display_set}, 2, "", "pagelore: unknown option --top=5\n"},
           {{"-x"}, {display_set}, 2, "", "pagelore: unknown option -x\n"}});
}

// With -n 0 the report is its total line alone, so the verbosity shows only on stderr, which
// expect_report requires to be empty in the first run.
TEST_F(ProgramEntry, CommonVerbosityIsNotTheConsolesOwn) {
    // consumed by the common parser: the console never sees it
    expect_report(run({"--verbose", "-n", "0"}), 0);
    // verbatim after --logic run: the console's diagnostic appears
    ProcessResult r = run({"--logic", "run", "--verbose", "-n", "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "pagelore: console options: logging=off interval=5s verbosity=1\n");
}

TEST_F(ProgramEntry, LogicSelftestIgnoresWordsAfterIt) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--logic", "selftest"},
          std::vector<std::string>{"--logic", "selftest", "extra", "-n", "--help"}}) {
        SCOPED_TRACE(joined(args));
        ProcessResult r = run(args);
        expect_report(r, 10);
        // A dot does not match a newline, hence the (.|\n) to pass over the report's lines. As the
        // whole output has to match, the selftest line must be the last one.
        static const std::regex last(
            "(.|\n)*\nselftest: ok \\([0-9]+ swap users, total [0-9]+ kB, cache [^\n]*\\)\n");
        EXPECT_TRUE(std::regex_match(r.out, last)) << r.out;
        // The pattern above leaves the path open; this pins it to the test's own HOME.
        EXPECT_NE(r.out.find("cache " + home + "/.cache/quarry/pagelore.cache)\n"),
                  std::string::npos);
    }
}

TEST_F(ProgramEntry, LogicRunPassesHelpToTheConsole) {
    ProcessResult r = run({"--logic", "run", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Only the first line of the console's help is compared. Without any newline npos + 1 wraps to
    // 0, and the empty text fails the comparison.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
              "pagelore - which processes use swap, and the trend\n");
}

// Common options are not application arguments, so they do not tip the choice towards the console.
// What counts is whether DISPLAY is set, not what it holds.
TEST_F(ProgramEntry, NoApplicationArgumentsChooseByDisplay) {
    // without DISPLAY: the console with no arguments, whatever common options were given
    expect_report(run({}), 10);
    expect_report(run({"--fullscreen"}), 10);
    expect_report(run({"--theme", "nord", "--geometry", "800x600", "--render-mode", "dirty"}), 10);
    // with DISPLAY, also an empty one: the GUI
    check({
        {{}, {display_set}, 1, "", no_display},
        {{}, {"DISPLAY="}, 1, "", no_display},
        {{"--fullscreen"}, {display_set}, 1, "", no_display},
        {{"--theme", "nord", "--geometry", "800x600", "--verbose"},
         {display_set},
         1,
         "",
         no_display},
    });
}

// The X libraries are the GUI module's: a console run never maps them, a GUI run does.
TEST_F(ProgramEntry, OnlyTheGuiMapsTheXLibraries) {
    // This makes glibc's loader write every library it handles to stderr, so err holds its trace
    // next to the program's own messages.
    const std::string ld_debug = "LD_DEBUG=files";
    ProcessResult console = run({"--logic", "mock"}, {ld_debug});
    EXPECT_EQ(console.status, 0);
    // Shows that the trace was written at all; without it the missing libX11 below would prove
    // nothing.
    EXPECT_NE(console.err.find("file=libc.so.6"), std::string::npos) << console.err;
    EXPECT_EQ(console.err.find("libX11"), std::string::npos) << console.err;

    ProcessResult gui = run({}, {display_set, ld_debug});
    EXPECT_EQ(gui.status, 1);
    EXPECT_NE(gui.err.find("file=libX11.so.6"), std::string::npos) << gui.err;
    // Searched for, not compared, because the loader's lines surround it.
    EXPECT_NE(gui.err.find(no_display), std::string::npos) << gui.err;
}

// SQLite is the history's: a report never maps it, a record does.
TEST_F(ProgramEntry, OnlyTheHistoryMapsSqlite) {
    const std::string ld_debug = "LD_DEBUG=files";
    ProcessResult report = run({"--logic", "run", "-n", "0"}, {ld_debug});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.err.find("libsqlite3"), std::string::npos) << report.err;

    // The database goes into the test's home. This run is also the counterpart to the one above:
    // it shows that the trace does name SQLite once it is mapped.
    ProcessResult record = run({"--logic", "record", "--db", home + "/h.sqlite3"}, {ld_debug});
    EXPECT_EQ(record.status, 0) << record.err;
    EXPECT_NE(record.err.find("file=libsqlite3.so.0"), std::string::npos) << record.err;
}

// A program copied away from its module still runs its console; the GUI says what it needs,
// where it looked and what works without it.
TEST_F(ProgramEntry, GuiWithoutItsModuleFailsWithOne) {
    const std::string alone = home + "/pagelore";
    // copy_file carries the permission bits over, so the copy can be executed.
    std::filesystem::copy_file(pagelore_binary(), alone);
    // The message prints the directory with any ".." folded, so the expected text is folded the
    // same way, by name only and without looking at the disk.
    const std::string installed =
        (std::filesystem::path(home) / PAGELORE_GUI_MODULE_RELDIR).lexically_normal().string();
    const std::string configured = PAGELORE_GUI_MODULE_LIBDIR;
    // A module that is already installed in either place would be found by the copy too, and the
    // expected failure could not happen.
    for (const std::string& dir : {installed, configured})
        if (std::filesystem::exists(dir + "/pagelore-gui.so"))
            GTEST_SKIP() << "this machine has a GUI module in " << dir;
    ProcessOptions options;
    options.unset_env = {"BRAMBLE_THEME", "BRAMBLE_RENDER_MODE"};
    options.set_env = {display_set, "HOME=" + home};
    ProcessResult gui = run_process({alone}, options);
    EXPECT_EQ(gui.status, 1);
    EXPECT_EQ(gui.out, "");
    // The three directories are named in a fixed order: the program's own, the one relative to it,
    // then the configured one.
    EXPECT_EQ(gui.err,
              "pagelore: the window needs pagelore-gui.so (package pagelore-gui), not found "
              "in " +
                  home + ", " + installed + " or " + configured +
                  "; the console report works without it (pagelore --logic run)\n");
    // DISPLAY is still set here: a console command needs neither the display nor the module.
    ProcessResult console = run_process({alone, "--logic", "mock"}, options);
    EXPECT_EQ(console.status, 0);
    EXPECT_EQ(console.out, mock_output);
    expect_report(run_process({alone, "--logic", "run", "-n", "3"}, options), 3);
}

// A report that never reached its reader fails the run, so that a cron job or a timer sees it:
// every write of the result and the final flush are checked.
TEST_F(ProgramEntry, UnwritableStandardOutputIsStatusOneWithTheReason) {
    using Output = ProcessOptions::Output;
    // The reasons are the system's texts for ENOSPC, EBADF and EPIPE. Writing to a pipe without a
    // reader raises SIGPIPE, which by default kills the process, so status 1 with a message
    // requires that the program outlives the signal.
    const struct {
        Output output;
        std::string reason;
    } targets[] = {
        {Output::Full, "No space left on device"},
        {Output::Closed, "Bad file descriptor"},
        {Output::ReaderGone, "Broken pipe"},
    };
    // Every way to a result on stdout is listed, from the common parser's texts to each logic
    // command; a new command that prints belongs here as well.
    const std::vector<std::vector<std::string>> commands = {
        {"--logic", "metrics"},
        {"--logic", "run"},
        {"--logic", "mock"},
        {"--logic", "selftest"},
        {"--logic", "run", "--help"},
        {"--logic", "run", "--version"},
        {"-n", "3"},
        {"--version"},
        {"--help"},
        {"--theme"},
    };
    for (const auto& target : targets)
        for (const std::vector<std::string>& args : commands) {
            SCOPED_TRACE(joined(args) + target.reason);
            ProcessResult r = run(args, {}, target.output);
            EXPECT_EQ(r.status, 1);
            // The exact comparison also demands that the reason appears once, even when both a
            // write and the final flush fail.
            EXPECT_EQ(r.err, "pagelore: error: standard output: " + target.reason + "\n");
        }
    // A failing run keeps its own status and message, the output's reason follows them.
    ProcessResult usage = run({"--logic", "run", "-n"}, {}, Output::Full);
    // The usage error keeps its status 2, and its message is the only line expected on stderr.
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, "pagelore: unknown option -n\n");
}

// Started with standard output closed, the GUI must not hand that number to the X connection:
// the report echoed on the terminal would go into the socket, and the frame would never come.
TEST_F(ProgramEntry, ClosedStandardOutputLeavesTheScreenshotToTheWindow) {
    std::string why;
    XvfbServer* server = shared_xvfb(why);
    // Without a virtual X server the test is skipped with the reason left in why, not failed.
    if (!server) GTEST_SKIP() << why;
    const std::string png = home + "/s.png";
    ProcessResult r = run({"--screenshot", png}, {"DISPLAY=" + server->display_name},
                          ProcessOptions::Output::Closed);
    EXPECT_EQ(r.status, 0) << r.err;
    // The notice goes to stderr, so it arrives although stdout is closed.
    EXPECT_EQ(r.err, "screenshot written to " + png + "\n");
    // The eight bytes every PNG file begins with. None of them is zero, so comparing with a plain
    // literal covers them all.
    EXPECT_EQ(read_text_file(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

}  // namespace
