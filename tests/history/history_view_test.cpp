// The history read back from samples recorded at chosen times: the exact text with its growth,
// "rising since" and sparklines, --at, --by, each form of WHEN and its errors, and JSON.
#include <gtest/gtest.h>

#include "console/history_command.h"
#include "tests/history/history_fixture.h"
#include "tests/support/json_documents.h"

namespace {

constexpr std::time_t t0 = day_start + 2 * 3600;  // 02:00, then a sample every ten minutes

// leaky grows with a flat stretch, steady stays, dip falls and rises again, and pid 400 is
// two processes: the first ends and the kernel gives its pid to a new one.
void record_storm(HistoryTree& h) {
    // One value per sample. The 2000 twice is leaky's flat stretch, and dip's lowest value is its
    // second, at 02:10.
    const long leaky[] = {1000, 2000, 2000, 4000}, dip[] = {3000, 2000, 2500, 2600};
    for (int i = 0; i < 4; ++i) {
        // The host's figure is set by itself, 20000 to 29000 kB, and is not the sum of the holders
        // below, which is 9100 kB at the first sample.
        h.host_used(20000 + 3000 * i);
        h.hold(100, "leaky", leaky[i], 50);
        h.hold(200, "steady", 5000, 60, 65534, "/user.slice");
        h.hold(300, "dip", dip[i], 70);
        if (i < 2)
            h.hold(400, "old", 100 + i, 10);
        else
            h.hold(400, "new", 7000 * i, 99);
        // ASSERT returns from the function it stands in, which is why this helper must be void.
        ASSERT_EQ(h.record(t0 + i * 600).status, 0);
    }
}

// Rows go by change, largest first. The rate is taken between a process's own first and last
// samples: new gains 7000 kB in ten minutes, so 42000 an hour, while leaky's 3000 take half an
// hour, so 6000. A flat stretch does not end a rise, so leaky rises since 02:00, but a fall does,
// so dip rises since 02:10. Each sparkline is scaled to its own peak in eighths, rounded down:
// leaky's 1000 of 4000 is two eighths. Slots without a sample stay blank.
const char* const storm_text =
    "swap history 2027-01-04 02:00 to 2027-01-04 03:00: 4 samples\n"
    "host swap used 20000 to 29000 kB  \u2585  \u2586   \u2587   \u2588            \n"
    "   pid   first kB    last kB    peak kB   change kB    kB/hour  rising since      swap"
    "                      name\n"
    "   400      14000      21000      21000       +7000     +42000  2027-01-04 02:20  "
    "       \u2585   \u2588              new\n"
    "   100       1000       4000       4000       +3000      +6000  2027-01-04 02:00  "
    "\u2582  \u2584   \u2584   \u2588              leaky\n"
    "   400        100        101        101          +1         +6  2027-01-04 02:00  "
    "\u2587  \u2588                      old\n"
    "   200       5000       5000       5000          +0         +0  -                 "
    "\u2588  \u2588   \u2588   \u2588              steady\n"
    "   300       3000       2600       3000        -400       -800  2027-01-04 02:10  "
    "\u2588  \u2585   \u2586   \u2587              dip\n";

// The window is exactly the hour from the first sample, so the 02:00 sample lies on its edge and
// must still count. The block characters need a UTF-8 locale, whatever the one the tests run in.
TEST(History, ShowsGrowthRisingSinceAndSparklinesOfEachProcess) {
    ScopedEnv locale("LC_ALL", "C.UTF-8");
    HistoryTree h;
    record_storm(h);
    RunResult r = h.history(t0 + 3600, {"--since", "-1h"});
    ASSERT_EQ(r.status, 0) << (r.messages.empty() ? "" : r.messages[0]);
    EXPECT_EQ(r.output, storm_text);
}

TEST(History, SparklinesAreAsciiWhereTheLocaleIsNotUtf8AndNIsHonoured) {
    ScopedEnv locale("LC_ALL", "C");
    HistoryTree h;
    record_storm(h);
    // By cgroup the holders of one sample are added up first: 1000 + 3000 + 100 = 4100 kB at 02:00
    // and 4000 + 2600 + 21000 = 27600 at 02:30. The second sum is 4101, one kB more, so the rise
    // already begins at 02:00 although dip fell. The one row kept is the cgroup that grew most;
    // /user.slice did not change.
    RunResult r = h.history(t0 + 3600, {"--since", "-1h", "-n", "1", "--by", "cgroup"});
    EXPECT_EQ(r.output,
              "swap history 2027-01-04 02:00 to 2027-01-04 03:00: 4 samples\n"
              "host swap used 20000 to 29000 kB  =  +   *   #            \n"
              "  first kB    last kB    peak kB   change kB    kB/hour  rising since      swap"
              "                      cgroup\n"
              "      4100      27600      27600      +23500     +47000  2027-01-04 02:00  "
              ".  .   =   #              /app.slice/work.service\n");
}

// No locale is set here, as this view draws no sparklines.
TEST(History, AtShowsTheSampleNearestTheMoment) {
    HistoryTree h;
    record_storm(h);
    // 02:24 is four minutes from the 02:20 sample and six from the 02:30 one. The 23500 kB held
    // are 14000 + 5000 + 2500 + 2000, and the rows go by size, not by growth.
    RunResult r = h.history(t0 + 3600, {"--at", "02:24"});
    EXPECT_EQ(r.output,
              "swap at 2027-01-04 02:20 (the sample nearest 2027-01-04 02:24): 26000 of 1048576 "
              "kB used, 23500 kB held by 4 processes\n"
              "   pid         kB  user          name                  cgroup\n"
              "   400      14000  root          new                   /app.slice/work.service\n"
              "   200       5000  nobody        steady                /user.slice\n"
              "   300       2500  root          dip                   /app.slice/work.service\n"
              "   100       2000  root          leaky                 /app.slice/work.service\n");
    // A moment before all samples takes the first one instead of failing. The heading still counts
    // all 4 processes and their 9100 kB, although -n leaves one row: nobody's 5000 kB beat the
    // 4100 of root's three processes.
    r = h.history(t0 + 3600, {"--at", "-2d", "--by", "user", "-n", "1"});
    EXPECT_EQ(r.output,
              "swap at 2027-01-04 02:00 (the sample nearest 2027-01-02 03:00): 20000 of 1048576 "
              "kB used, 9100 kB held by 4 processes\n"
              "        kB  processes  user\n"
              "      5000          1  nobody\n");
}

TEST(History, EachFormOfWhenNamesItsMoment) {
    // The odd 17 seconds tell the forms apart: -90m keeps them and gives 03:30:17, while 03:00
    // means that minute exactly, on the day of now.
    const std::time_t now = day_start + 5 * 3600 + 17;  // 05:00:17
    struct Case {
        const char* text;
        std::time_t since;
    } cases[] = {
        {"2027-01-03 23:30", day_start - 1800},
        {"03:00", day_start + 3 * 3600},
        {"-90m", now - 90 * 60},
        {"-6h", now - 6 * 3600},
        {"-2d", now - 2 * 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HistoryArgs args = parse_history_args({"--since", c.text}, now);
        EXPECT_EQ(args.error, "");
        EXPECT_EQ(args.since, c.since);
        EXPECT_EQ(args.until, now);
    }
    // Without --since the window starts a day before its end, not a day before now: until 04:00
    // today means from 04:00 yesterday, not from 05:00:17.
    HistoryArgs window = parse_history_args({"--until", "04:00"}, now);
    EXPECT_EQ(window.since, day_start + 4 * 3600 - 86400);  // a day before the end
}

TEST(History, UsageErrorsAreStatusTwoWithOneClearLine) {
    const std::string forms = "(want YYYY-MM-DD HH:MM, HH:MM or -N followed by m, h or d)";
    // The cases cover a wrong shape (3:00 has one digit for the hour), a right shape with no such
    // moment (24:00, February 30), an unknown unit and a count of days far out of range. The later
    // ones have words that are valid alone but do not go together.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--since", "24:00"}, "invalid --since '24:00' " + forms},
        {{"--since", "2027-02-30 01:00"}, "invalid --since '2027-02-30 01:00' " + forms},
        {{"--until", "-5w"}, "invalid --until '-5w' " + forms},
        {{"--at", "3:00"}, "invalid --at '3:00' " + forms},
        {{"--since", "-99999999999d"}, "invalid --since '-99999999999d' " + forms},
        {{"--since"}, "--since needs a time " + forms},
        {{"--since", "03:00", "--until", "02:00"},
         "--since 2027-01-04 03:00 is after --until 2027-01-04 02:00"},
        {{"--at", "-1h", "--since", "-2h"},
         "--at shows one sample: it does not go with --since or --until"},
        {{"--at", "-1h", "--svg", "chart.svg"}, "--svg charts a window: it does not go with --at"},
        {{"--by", "pid"}, "invalid --by 'pid' (want cgroup, user, name or process)"},
        {{"-n", "-1"}, "invalid -n '-1' (want 0 to 1000)"},
        {{"--keep", "1"}, "unknown history option --keep"},
    };
    // Nothing is recorded into this tree, so the database does not exist during the loop. That the
    // usage message still comes out shows that the words are checked before the file is looked
    // for.
    HistoryTree h;
    for (const Case& c : cases) {
        RunResult r = h.history(day_start + 5 * 3600, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.messages, std::vector<std::string>{"pagelore: error: " + c.message});
        EXPECT_EQ(r.output, "");
    }
    // With nothing wrong in the words, the missing database is a failure of status 1, not a usage
    // error.
    RunResult missing = h.history(day_start);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.messages,
              std::vector<std::string>{"pagelore: error: no swap history at " + h.db});
}

TEST(History, AClockThatWentBackIsReadInTheOrderOfTime) {
    ScopedEnv locale("LC_ALL", "C");
    HistoryTree h;
    const std::time_t at[] = {t0 + 1200, t0 + 1800, t0};  // the last record's clock was behind
    const long kb[] = {2000, 3000, 1000};
    // Recorded in the order 2000, 3000, 1000 kB, but in time it is 1000, 2000, 3000. Read in the
    // order of recording, the process would seem to shrink from 2000 to 1000.
    for (int i = 0; i < 3; ++i) {
        h.hold(100, "leaky", kb[i], 50);
        ASSERT_EQ(h.record(at[i]).status, 0);
    }
    RunResult r = h.history(t0 + 3600);
    // The change is 2000 kB from 02:00 to 02:30, hence 4000 an hour. Just the start of the row is
    // looked for, up to its rising since; the sparkline over the default window of a day is not
    // compared.
    EXPECT_NE(r.output.find("   100       1000       3000       3000       +2000      +4000  "
                            "2027-01-04 02:00  "),
              std::string::npos)
        << r.output;
}

TEST(History, AProcessThatChangedItsNameIsOneRowUnderItsLastName) {
    ScopedEnv locale("LC_ALL", "C");
    HistoryTree h;
    h.hold(100, "starting", 1000, 50);
    ASSERT_EQ(h.record(t0).status, 0);
    // Same pid and same start time, so the same process, though its name, user and cgroup are all
    // new. Pid 400 in record_storm is the opposite case: one pid with two start times makes two
    // rows.
    h.hold(100, "serving", 3000, 50, 65534, "/user.slice");
    ASSERT_EQ(h.record(t0 + 600).status, 0);
    RunResult r = h.history(t0 + 3600, {"--since", "-1h"});
    // The 1000 kB from before the change of name count in the row: +2000 in ten minutes is 12000
    // an hour. The host line covers a peak of zero, which draws the lowest mark and must not
    // divide by it.
    EXPECT_EQ(
        r.output,
        "swap history 2027-01-04 02:00 to 2027-01-04 03:00: 2 samples\n"
        "host swap used 0 to 0 kB  _  _                    \n"
        "   pid   first kB    last kB    peak kB   change kB    kB/hour  rising since      swap"
        "                      name\n"
        "   100       1000       3000       3000       +2000     +12000  2027-01-04 02:00  "
        "-  #                      serving\n");
}

struct HistoryJson : SchemaCheckedTest {};

TEST_F(HistoryJson, WindowAtAndRecordDocumentsFollowTheSchema) {
    HistoryTree h;
    record_storm(h);
    // -n 1 keeps the row list to the process that grew most, so its text can be looked for right
    // after the start of the rows.
    const std::string window =
        keep(h.history(t0 + 3600, {"--json", "--since", "-1h", "-n", "1"}).output);
    EXPECT_NE(window.find("{\"version\":1,\"view\":\"history\",\"by\":\"process\","
                          "\"since\":\"2027-01-04T02:00:00Z\",\"until\":\"2027-01-04T03:00:00Z\","
                          "\"samples\":4,\"host\":{\"min_kb\":20000,\"max_kb\":29000,"),
              std::string::npos)
        << window;
    // The start time 99 tells this process from the earlier one with pid 400. Its first_at is
    // 02:20, when it was first seen, not the start of the window.
    EXPECT_NE(window.find("\"rows\":[{\"pid\":400,\"start_time\":99,\"name\":\"new\","
                          "\"first_kb\":14000,\"last_kb\":21000,\"peak_kb\":21000,"
                          "\"change_kb\":7000,\"growth_kb_per_hour\":42000,"
                          "\"first_at\":\"2027-01-04T02:20:00Z\","
                          "\"last_at\":\"2027-01-04T02:30:00Z\","
                          "\"peak_at\":\"2027-01-04T02:30:00Z\","
                          "\"rising_since\":\"2027-01-04T02:20:00Z\",\"slots\":["),
              std::string::npos)
        << window;
    keep(h.history(t0 + 3600, {"--json", "--by", "name"}).output);
    keep(h.history(t0 + 3600, {"--json", "--at", "02:10"}).output);
    keep(h.history(t0 + 3600, {"--json", "--at", "02:10", "--by", "cgroup"}).output);
    // The clock is at 01:00 here, an hour before the first sample, so the default window ends
    // before there is anything to show; that must still give a document.
    keep(h.history(t0 - 3600, {"--json"}).output);  // no samples in the window
    // This stays last: it adds a fifth sample at 02:40 to the database the views above read.
    keep(h.record(t0 + 2400, {"--json"}).output);
}

}  // namespace
