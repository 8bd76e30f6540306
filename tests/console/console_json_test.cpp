// --json against the text form of the same options: same numbers, same trend cache, and
// documents that jq reads and the shipped schema accepts.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "console/console.h"
#include "swap/render/terminal_text.h"
#include "tests/support/json_documents.h"
#include "swap/read/group_keys.h"
#include "tests/support/json_reader.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/swap_fixture.h"

namespace {

// One process line of a report, filled by either reader. What a form leaves out keeps its default,
// so a missing JSON member and a missing text column compare equal.
struct Row {
    int pid = 0;
    long kb = 0;
    std::string mark;       // empty without --trend
    long previous_kb = -1;  // -1: none (mark new)
    std::string name;       // the text's 20-byte column, or the JSON's whole name
    int proportional = -1;  // with --pss: 0 where the text marks the row with " *", else 1
    // The name stays out of the comparison: the text holds a masked 20-byte column and the
    // document the whole name, so equal rows could differ there. Tests that care about names check
    // them on their own.
    bool operator==(const Row& o) const {
        return pid == o.pid && kb == o.kb && mark == o.mark && previous_kb == o.previous_kb &&
               proportional == o.proportional;
    }
};

// The counts start at -1, so a number that could not be read is not taken for a real 0.
struct Numbers {
    long total_kb = -1, processes = -1;
    long not_proportional = -1;  // with --pss: the closing line's count, 0 without one
    std::vector<Row> rows;
    // Comparing the vectors also compares the number of rows and their order, so both forms must
    // sort alike and cut at the same -n.
    bool operator==(const Numbers& o) const {
        return total_kb == o.total_kb && processes == o.processes &&
               not_proportional == o.not_proportional && rows == o.rows;
    }
};

// gtest uses this to print both sides of a failed comparison. It finds the operator by
// argument-dependent lookup, so it has to stay in the namespace of Numbers.
std::ostream& operator<<(std::ostream& out, const Numbers& n) {
    out << "total " << n.total_kb << " processes " << n.processes << "\n";
    for (const Row& r : n.rows)
        out << r.pid << " " << r.kb << " " << r.mark << " " << r.previous_kb << "\n";
    return out;
}

// The total line of any view; with --pss it says the numbers are proportional.
void read_total_line(const std::string& line, bool pss, long& total_kb, long& processes) {
    const std::string head = pss ? "total proportional swap" : "total swap";
    EXPECT_EQ(line.rfind(head + " in use by processes: ", 0), 0u) << line;
    EXPECT_EQ(std::sscanf(line.c_str() + head.size(), " in use by processes: %ld kB (%ld processes",
                          &total_kb, &processes),
              2)
        << line;
}

// The report's text read back: "%6d %-20.20s %8ld kB", the trend suffix and, with --pss, the
// " *" of a row without a proportional number and the closing line that counts them.
Numbers read_text_report(const std::string& text, bool pss = false) {
    Numbers n;
    if (pss) n.not_proportional = 0;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    read_total_line(line, pss, n.total_kb, n.processes);
    while (std::getline(lines, line)) {
        long unread = 0;
        if (std::sscanf(line.c_str(),
                        "* VmSwap, not proportional: smaps_rollup could not be read "
                        "(%ld of",
                        &unread) == 1) {
            n.not_proportional = unread;
            continue;
        }
        Row r;
        int end = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "%d%n", &r.pid, &end), 1) << line;
        r.name = line.substr(static_cast<std::size_t>(end) + 1, 20);
        std::string rest = line.substr(static_cast<std::size_t>(end) + 22);
        int after = 0;
        EXPECT_EQ(std::sscanf(rest.c_str(), "%ld kB%n", &r.kb, &after), 1) << line;
        std::string suffix = rest.substr(static_cast<std::size_t>(after));
        if (pss) {
            r.proportional = suffix.size() < 2 || suffix.substr(suffix.size() - 2) != " *";
            if (!r.proportional) suffix.resize(suffix.size() - 2);
        }
        long change = 0;
        if (suffix == " new") {
            r.mark = "new";
        } else if (suffix == " =") {
            r.mark = "same";
            r.previous_kb = r.kb;
        } else if (std::sscanf(suffix.c_str(), " \xE2\x96\xB2 +%ld kB", &change) == 1) {
            r.mark = "up";
            r.previous_kb = r.kb - change;
        } else if (std::sscanf(suffix.c_str(), " \xE2\x96\xBC -%ld kB", &change) == 1) {
            r.mark = "down";
            r.previous_kb = r.kb + change;
        } else {
            EXPECT_EQ(suffix, "") << line;
        }
        n.rows.push_back(r);
    }
    return n;
}

// The document read back with the strict reader, members checked for their JSON types.
Numbers read_json_report(const std::string& document, bool trend, bool pss = false) {
    Numbers n;
    // The first newline must be the last byte, so a newline inside a name has to arrive escaped.
    EXPECT_EQ(document.find('\n'), document.size() - 1) << "one line and a newline";
    JsonValue doc;
    std::string error;
    if (!parse_json(document, doc, error)) {
        ADD_FAILURE() << error << ": " << document;
        // The untouched -1 counts go back, so the comparison with the text fails as well.
        return n;
    }
    // A missing member or one of another type fails the test and yields -1000, which cannot be
    // mistaken for the -1 that stands for no number. Missing members arrive as null pointers,
    // hence the check on v before each use.
    auto integer = [](const JsonValue* v) {
        EXPECT_TRUE(v && v->is_integer());
        return v && v->is_integer() ? v->integer() : -1000;
    };
    EXPECT_EQ(integer(doc.get("version")), 1);
    EXPECT_EQ(doc.get("view")->text, "process");
    EXPECT_EQ(doc.get("trend")->boolean, trend);
    n.total_kb = integer(doc.get("total_kb"));
    n.processes = integer(doc.get("processes"));
    EXPECT_EQ(doc.get("pss")->boolean, pss);
    // Optional: without the member the count stays -1, as it does for a text read without --pss.
    if (const JsonValue* unread = doc.get("not_proportional")) n.not_proportional = integer(unread);
    for (const JsonValue& item : doc.get("rows")->items) {
        Row r;
        // The boolean becomes 1 or 0. A row without the member keeps -1, the value the text reader
        // leaves when pss is off.
        if (const JsonValue* proportional = item.get("proportional"))
            r.proportional = proportional->boolean;
        r.pid = static_cast<int>(integer(item.get("pid")));
        r.kb = integer(item.get("swap_kb"));
        r.name = item.get("name")->text;
        if (const JsonValue* mark = item.get("mark")) r.mark = mark->text;
        // A null stands for no earlier number and becomes -1, matching a text row marked new. Any
        // other value has to be an integer.
        if (const JsonValue* previous = item.get("previous_kb"))
            r.previous_kb = previous->is_null() ? -1 : integer(previous);
        n.rows.push_back(r);
    }
    return n;
}

// Works on its own copy, so the caller's list stays fit for the text run.
std::vector<std::string> with_json(std::vector<std::string> args) {
    args.push_back("--json");
    return args;
}

// Whole words only: "--trend=x" would not count as "--trend". std::find compares each string's
// contents with the C string.
bool has(const std::vector<std::string>& args, const char* word) {
    return std::find(args.begin(), args.end(), word) != args.end();
}

bool has_trend(const std::vector<std::string>& args) { return has(args, "--trend"); }

struct ConsoleJson : SchemaCheckedTest {
    ProcTree tree;
    TempDir text_home, json_home;

    // The text run and the JSON run of the same options, each with a HOME of its own, so the
    // trend caches they keep can be compared. Returns both read back.
    std::pair<Numbers, Numbers> run_both(const std::vector<std::string>& args) {
        RunResult text, json;
        {
            ScopedEnv env("HOME", text_home.path.c_str());
            text = run_console_on(args, tree.roots());
        }
        {
            ScopedEnv env("HOME", json_home.path.c_str());
            json = run_console_on(with_json(args), tree.roots());
        }
        EXPECT_EQ(text.status, 0);
        EXPECT_EQ(json.status, 0);
        EXPECT_EQ(json.messages, text.messages);
        keep(json.output);
        const bool pss = has(args, "--pss");
        return {read_text_report(text.output, pss),
                read_json_report(json.output, has_trend(args), pss)};
    }
    std::string cache(const TempDir& home) {
        return read_text_file(home / ".cache/quarry/pagelore.cache");
    }
};

}  // namespace

TEST_F(ConsoleJson, ReportCarriesTheNumbersOfTheText) {
    for (int i = 1; i <= 12; ++i)
        tree.add_process(100 + i, "proc" + std::to_string(i), std::to_string(i * 100 + i));
    tree.add_process(300, "idle", "0");
    tree.add_process(301, "kthread", "");
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-n", "3"}, {"-n", "0"}, {"-n", "-1"}, {"-n", "100"}, {"--verbose", "-n", "2"},
    };
    for (const auto& args : cases) {
        auto [text, json] = run_both(args);
        EXPECT_EQ(json, text);
        EXPECT_EQ(json.total_kb, 7878);
        EXPECT_EQ(json.processes, 12);
    }
}

// Both forms compare with the same previous run and leave the same cache for the next.
TEST_F(ConsoleJson, TrendMarksAndCacheFollowTheText) {
    tree.add_process(10, "grows", "1000");
    tree.add_process(11, "shrinks", "1500");
    tree.add_process(12, "stays", "700");
    tree.add_process(13, "leaves", "300");
    auto [first_text, first_json] = run_both({"--trend"});
    EXPECT_EQ(first_json, first_text);
    for (const Row& r : first_json.rows) EXPECT_EQ(r.mark, "new");
    EXPECT_EQ(cache(json_home), cache(text_home));

    tree.add_process(10, "grows", "1500");
    tree.add_process(11, "shrinks", "1000");
    tree.add_process(13, "leaves", "0");
    tree.add_process(14, "arrives", "20");
    auto [text, json] = run_both({"--trend", "-n", "4"});
    EXPECT_EQ(json, text);
    std::vector<std::string> marks;
    for (const Row& r : json.rows) marks.push_back(r.mark + " " + std::to_string(r.previous_kb));
    EXPECT_EQ(marks, (std::vector<std::string>{"up 1000", "down 1500", "same 700", "new -1"}));
    EXPECT_EQ(cache(json_home), cache(text_home));
    EXPECT_EQ(cache(json_home), "10 1500\n11 1000\n12 700\n14 20\n");
}

// Names are whatever bytes a process was given: every one arrives whole in the document as the
// string it was, each stray byte as U+FFFD, while the text masks its column of the first word
// as the status file writes it.
TEST_F(ConsoleJson, HostileNamesAreDataInTheReport) {
    struct Name {
        std::string status;  // as the status file writes it
        std::string given;   // the name the process was given, where the two differ
    };
    const std::vector<Name> names = {
        {"\"quoted\"", ""},
        {"back\\slash\\", ""},  // lone backslashes: no kernel writes them, they stay
        {"kernel\\nnewline", "kernel\nnewline"},  // the kernel writes a newline as \n
        {"two\\\\back\\\\\\n", "two\\back\\\n"},  // and a backslash as two
        {"\x02"
         "bell\a\x01\x1f\b",
         ""},
        {"\x1b[2J\x1b]0;title\x07", ""},
        {"del\x7f\xC2\x9B", ""},
        {"bad\xff\xfe\x80", ""},
        {"cut\xE2\x96", ""},
        {"\xE2\x96\xB2\xE6\x97\xA5\xF0\x9F\x90\xA7", ""},
        {"a\xE2\x80\xAEtxt.exe", ""},
        {"Web Content\t\"x\"", ""},
        {std::string(255, 'y'), ""},
        {std::string(254, 'z') + "\xC3\xA9", ""},  // the scan keeps 255 bytes: half the last letter
    };
    for (std::size_t i = 0; i < names.size(); ++i)
        tree.add_process(static_cast<int>(500 + i), names[i].status, std::to_string(1000 - i));
    auto [text, json] = run_both({"--trend", "-n", "50"});
    EXPECT_EQ(json, text);
    ASSERT_EQ(json.rows.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The document has the whole name, the text the first word.
        const std::string& given = names[i].given.empty() ? names[i].status : names[i].given;
        EXPECT_EQ(json.rows[i].name, replace_invalid_utf8(given.substr(0, 255))) << i;
        std::string whole = names[i].status.substr(0, 255);
        std::string column = mask_control_bytes(
            whole.substr(0, std::min<std::size_t>(20, whole.find_first_of(" \t"))));
        EXPECT_EQ(text.rows[i].name, column + std::string(20 - column.size(), ' ')) << i;
    }
    EXPECT_EQ(text.rows[10].name, "a?txt.exe" + std::string(11, ' '));
}

TEST_F(ConsoleJson, JsonWithTheSelftestIsAUsageError) {
    tree.add_process(10, "a", "10");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--json", "--selftest"}, {"--selftest", "-n", "2", "--json", "--trend"}}) {
        ScopedEnv env("HOME", json_home.path.c_str());
        RunResult r = run_console_on(args, tree.roots());
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(r.messages,
                  std::vector<std::string>{"pagelore: error: --json does not apply to --selftest"});
        EXPECT_EQ(r.status, 2);
    }
    EXPECT_FALSE(path_exists(json_home / ".cache"));
}

// Through the real binary: the views without a document refuse --json in one line, and the
// report of the real kernel is a document the tools accept.
using ConsoleJsonBinary = SchemaCheckedTest;

TEST_F(ConsoleJsonBinary, RefusalsAndTheRealReport) {
    TempDir home;
    ProcessOptions options;
    options.unset_env = {"DISPLAY"};
    options.set_env = {"HOME=" + home.path};
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--logic", "mock", "--json"}, "pagelore: error: --json does not apply to --logic mock\n"},
        {{"--logic", "selftest", "--json"},
         "pagelore: error: --json does not apply to --logic selftest\n"},
        {{"--logic", "run", "--json", "--selftest"},
         "pagelore: error: --json does not apply to --selftest\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{pagelore_binary()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult r = run_process(argv, options);
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_EQ(r.out, "") << c.args[1];
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_FALSE(path_exists(home / ".cache"));

    ProcessResult real =
        run_process({pagelore_binary(), "--logic", "run", "--json", "-n", "1000"}, options);
    EXPECT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(real.err, "");
    Numbers numbers = read_json_report(keep(real.out), false);
    EXPECT_LE(static_cast<long>(numbers.rows.size()), numbers.processes);
}

// The schema is what makes a document wrong: each of these breaks one rule of the format.
TEST(JsonSchema, RefusesWhatTheFormatForbids) {
    const std::string head = R"({"version":1,"view":"process","pss":false,)";
    const std::string good_row = R"({"pid":1,"name":"a","swap_kb":5})";
    const std::string groups = R"({"version":1,"view":)";
    const std::vector<std::string> wrong = {
        head + R"("trend":false,"total_kb":"5","processes":1,"rows":[)" + good_row + "]}",
        head + R"("trend":false,"total_kb":5,"processes":1,"rows":[{"pid":1,"swap_kb":5}]})",
        head + R"("trend":false,"total_kb":5,"processes":1,"rows":[)" + good_row + R"(],"x":1})",
        head + R"("trend":true,"total_kb":5,"processes":1,"rows":[)" + good_row + "]}",
        head +
            R"("trend":true,"total_kb":5,"processes":1,"rows":[{"pid":1,"name":"a","swap_kb":5,"previous_kb":3,"mark":"new"}]})",
        head +
            R"("trend":false,"total_kb":5,"processes":1,"rows":[{"pid":1,"name":"a","swap_kb":5,"mark":"up","previous_kb":1}]})",
        R"({"version":2,"view":"process","trend":false,"total_kb":5,"processes":1,"rows":[]})",
        R"({"version":1,"view":"pid","trend":false,"total_kb":5,"processes":1,"rows":[]})",
        R"({"version":1,"view":"process","pss":true,"trend":false,"total_kb":5,"processes":1,"rows":[{"pid":1,"name":"a","swap_kb":5,"proportional":true}]})",
        head +
            R"("trend":false,"total_kb":5,"processes":1,"rows":[{"pid":1,"name":"a","swap_kb":5,"proportional":true}]})",
        head +
            R"("trend":true,"total_kb":5,"processes":1,"rows":[{"pid":1,"name":"a","swap_kb":5,"previous_kb":3,"mark":"gone"}]})",
        groups +
            R"("name","pss":false,"trend":false,"total_kb":5,"processes":1,"rows":[{"key":"a","held_kb":5,"processes":1,"charged_kb":null}]})",
        groups +
            R"("cgroup","pss":false,"trend":false,"total_kb":5,"processes":1,"rows":[{"key":"/a","held_kb":5,"processes":1}]})",
        groups +
            R"("user","pss":false,"trend":true,"total_kb":5,"processes":1,"rows":[{"key":"a","held_kb":5,"processes":1,"previous_kb":7,"mark":"gone"}]})",
        groups +
            R"("user","pss":false,"trend":false,"total_kb":5,"processes":1,"rows":[{"key":"a","held_kb":5,"processes":1,"pid":1}]})",
        head +
            R"("trend":false,"total_kb":0,"processes":1,"rows":[{"pid":1,"name":"a","swap_kb":0}]})",
        R"({"version":1,"view":"process","pss":true,"not_proportional":1,"trend":false,"total_kb":0,"processes":1,"rows":[{"pid":1,"name":"a","swap_kb":0,"proportional":false}]})",
    };
    const std::string problems = json_document_problems(wrong);
    for (std::size_t i = 0; i < wrong.size(); ++i)
        EXPECT_NE(problems.find("/document-" + std::to_string(i) + ".json: "), std::string::npos)
            << wrong[i];
    EXPECT_EQ(
        json_document_problems(
            {head + R"("trend":false,"total_kb":5,"processes":1,"rows":[)" + good_row + "]}",
             R"({"version":1,"view":"user","pss":true,"not_proportional":1,"trend":false,"total_kb":5,"processes":1,"rows":[{"key":"a","held_kb":5,"processes":1,"proportional":false}]})",
             groups +
                 R"("cgroup","pss":false,"trend":true,"total_kb":5,"processes":1,"rows":[{"key":"/a","held_kb":0,"processes":0,"charged_kb":null,"previous_kb":7,"mark":"gone"}]})",
             R"({"version":1,"view":"process","pss":true,"not_proportional":0,"trend":false,"total_kb":0,"processes":1,"rows":[{"pid":1,"name":"a","swap_kb":0,"proportional":true}]})"}),
        "");
}

// The manual's jq one-liner, as the manual prints it, on a report of the fixture tree.
TEST_F(ConsoleJson, ManualsTopNamesOneLinerWorks) {
    tree.add_process(10, "worker", "3000");
    tree.add_process(11, "worker", "2500");
    tree.add_process(12, "postgres", "5000");
    tree.add_process(13, "sshd", "10");
    tree.add_process(14, "cron", "600");
    tree.add_process(15, "cron", "500");
    std::string manual = read_text_file(PAGELORE_SOURCE_DIR "/packaging/pagelore.1");
    std::size_t start = manual.find("pagelore \\-\\-logic run \\-\\-json \\-n 100000 | jq");
    ASSERT_NE(start, std::string::npos);
    std::string command = manual.substr(start, manual.find("\n.fi", start) - start);
    for (auto [roff, plain] : std::vector<std::pair<std::string, std::string>>{
             {"\\-", "-"}, {"\\e", "\\"}, {"\\(aq", "'"}})
        for (std::size_t at; (at = command.find(roff)) != std::string::npos;)
            command.replace(at, roff.size(), plain);
    std::string filter = command.substr(command.find("jq "));

    ScopedEnv env("HOME", json_home.path.c_str());
    RunResult report = run_console_on({"--json", "-n", "100000"}, tree.roots());
    ProcessOptions options;
    options.input = keep(report.output);
    ProcessResult r = run_process({"/bin/bash", "-c", "/usr/bin/" + filter}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "5500 kB\tworker\n5000 kB\tpostgres\n1100 kB\tcron\n") << filter;
}

// --pss: the same proportional numbers in both forms; a row whose number had to stay VmSwap
// says so (the text's " *"), and the document counts them as the closing line does.
TEST_F(ConsoleJson, PssRowsSayWhetherTheirNumberIsProportional) {
    tree.add_process(100, "parent", "4000");
    tree.add_process(101, "child", "3900");
    tree.add_process(200, "other", "3500");
    tree.add_rollup(100, 1300);
    tree.add_rollup(101, 1200);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--pss"}, {"--pss", "-n", "1"}, {"--pss", "--trend"}, {"--pss", "--trend"}}) {
        auto [text, json] = run_both(args);
        EXPECT_EQ(json, text);
        EXPECT_EQ(json.total_kb, 6000);
        EXPECT_EQ(json.not_proportional, 1);
    }
    auto [text, json] = run_both({"--pss"});
    ASSERT_EQ(json.rows.size(), 3u);
    EXPECT_EQ(json.rows[0].pid, 200);
    EXPECT_EQ(json.rows[0].proportional, 0);
    EXPECT_EQ(json.rows[1].kb, 1300);
    EXPECT_EQ(json.rows[1].proportional, 1);
    // The proportional cache is the one both forms compared with and kept.
    EXPECT_EQ(read_text_file(json_home / ".cache/quarry/pagelore.pss.cache"),
              read_text_file(text_home / ".cache/quarry/pagelore.pss.cache"));
    EXPECT_FALSE(path_exists(json_home / ".cache/quarry/pagelore.cache"));
}

// A process whose share of its swapped pages rounds down to 0 kB of SwapPss still holds swap:
// under --pss its row and its group's carry 0, in the text and in documents the schema takes.
TEST_F(ConsoleJson, PssRowOfNoWholeKilobyteIsStillARow) {
    tree.add_process(100, "parent", "4000");
    tree.add_process(101, "child", "3");
    tree.add_rollup(100, 3900);
    tree.add_rollup(101, 0);
    auto [text, json] = run_both({"--pss", "--trend"});
    EXPECT_EQ(json, text);
    ASSERT_EQ(json.rows.size(), 2u);
    EXPECT_EQ(json.rows[1].pid, 101);
    EXPECT_EQ(json.rows[1].kb, 0);
    EXPECT_EQ(json.rows[1].proportional, 1);
    auto [again_text, again] = run_both({"--pss", "--trend"});
    EXPECT_EQ(again, again_text);
    EXPECT_EQ(again.rows[1].mark, "same");
    EXPECT_EQ(again.rows[1].previous_kb, 0);

    ScopedEnv env("HOME", json_home.path.c_str());
    RunResult by_name = run_console_on({"--by", "name", "--pss", "--json"}, tree.roots());
    EXPECT_EQ(by_name.status, 0);
    EXPECT_NE(keep(by_name.output).find(R"({"key":"child","held_kb":0,"processes":1,)"),
              std::string::npos)
        << by_name.output;
}

namespace {

struct GroupRow {
    std::string key;  // the text's masked key, or the JSON's decoded one
    long held_kb = 0, processes = 0;
    long charged_kb = -2;  // -2: no such column or member, -1: unknown
    std::string mark;
    long previous_kb = -1;
    int proportional = -1;  // with --pss: 0 where the text marks the row with " *", else 1
    bool operator==(const GroupRow& o) const {
        return held_kb == o.held_kb && processes == o.processes && charged_kb == o.charged_kb &&
               mark == o.mark && previous_kb == o.previous_kb && proportional == o.proportional;
    }
};

struct GroupNumbers {
    long total_kb = -1, processes = -1;
    long not_proportional = -1;  // with --pss: the closing line's count, 0 without one
    std::vector<GroupRow> rows;
    // Row order counts here as well, including where the gone groups are placed.
    bool operator==(const GroupNumbers& o) const {
        return total_kb == o.total_kb && processes == o.processes &&
               not_proportional == o.not_proportional && rows == o.rows;
    }
};

// Prints the key although the comparison ignores it, so a failure shows which group differs.
std::ostream& operator<<(std::ostream& out, const GroupNumbers& n) {
    out << "total " << n.total_kb << " processes " << n.processes << "\n";
    for (const GroupRow& r : n.rows)
        out << r.held_kb << " " << r.processes << " " << r.charged_kb << " " << r.mark << " "
            << r.previous_kb << " " << r.key << "\n";
    return out;
}

// A grouped view's text read back: total line, column line, then held, processes, the charge
// for cgroups, the change with a trend, and the key after the blanks.
GroupNumbers read_text_groups(const std::string& text, bool cgroup, bool trend, bool pss = false) {
    GroupNumbers n;
    if (pss) n.not_proportional = 0;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    read_total_line(line, pss, n.total_kb, n.processes);
    std::getline(lines, line);  // the column names
    while (std::getline(lines, line)) {
        long unread = 0;
        if (std::sscanf(line.c_str(),
                        "* VmSwap, not proportional: smaps_rollup could not be read "
                        "(%ld of",
                        &unread) == 1) {
            n.not_proportional = unread;
            continue;
        }
        GroupRow r;
        std::istringstream words(line);
        words >> r.held_kb >> r.processes;
        std::string word;
        if (cgroup) {
            words >> word;
            r.charged_kb = word == "-" ? -1 : std::stol(word);
        }
        if (trend) {
            words >> word;
            long change = 0;
            std::string unit;
            if (word == "\xE2\x96\xB2" || word == "\xE2\x96\xBC") {
                words >> change >> unit;
                r.mark = word == "\xE2\x96\xB2" ? "up" : "down";
                r.previous_kb = r.held_kb - change;  // the change carries its sign
            } else {
                r.mark = word == "=" ? "same" : word;
                if (word == "=") r.previous_kb = r.held_kb;
            }
        }
        std::getline(words >> std::ws, r.key);
        if (pss) {
            const bool marked = r.key.size() >= 2 && r.key.compare(r.key.size() - 2, 2, " *") == 0;
            r.proportional = !marked;
            if (marked) r.key.resize(r.key.size() - 2);
        }
        n.rows.push_back(r);
    }
    return n;
}

GroupNumbers read_json_groups(const std::string& document, const std::string& view, bool trend,
                              bool pss = false) {
    GroupNumbers n;
    EXPECT_EQ(document.find('\n'), document.size() - 1) << "one line and a newline";
    JsonValue doc;
    std::string error;
    if (!parse_json(document, doc, error)) {
        ADD_FAILURE() << error << ": " << document;
        return n;
    }
    EXPECT_EQ(doc.get("view")->text, view);
    EXPECT_EQ(doc.get("trend")->boolean, trend);
    n.total_kb = doc.get("total_kb")->integer();
    n.processes = doc.get("processes")->integer();
    EXPECT_EQ(doc.get("pss")->boolean, pss);
    if (const JsonValue* unread = doc.get("not_proportional"))
        n.not_proportional = unread->integer();
    for (const JsonValue& item : doc.get("rows")->items) {
        GroupRow r;
        // null: the processes that ended before their key was read, which the text shows as ?.
        r.key = item.get("key")->is_null() ? vanished_key : item.get("key")->text;
        r.held_kb = item.get("held_kb")->integer();
        r.processes = item.get("processes")->integer();
        if (const JsonValue* charged = item.get("charged_kb"))
            r.charged_kb = charged->is_null() ? -1 : charged->integer();
        if (const JsonValue* mark = item.get("mark")) r.mark = mark->text;
        if (const JsonValue* previous = item.get("previous_kb"))
            r.previous_kb = previous->is_null() ? -1 : previous->integer();
        if (pss) r.proportional = item.get("proportional")->boolean;
        n.rows.push_back(r);
    }
    return n;
}

// A host for the grouped views: a process table, a cgroup v2 file system, and a HOME for each
// form so that their caches can be compared.
struct GroupJson : SchemaCheckedTest {
    ProcTree proc;
    TempDir cgroup, text_home, json_home;

    void SetUp() override {
        write_text_file(cgroup / "cgroup.controllers", "memory\n");
        write_text_file(cgroup / "system.slice/postgresql.service/memory.swap.current",
                        "6291456\n");
        proc.add_holder("101", "postgres", "3000", 0, "0::/system.slice/postgresql.service\n");
        proc.add_holder("102", "postgres", "2000", 0, "0::/system.slice/postgresql.service\n");
        proc.add_holder("103", "web worker", "2500", 65534, "0::/system.slice/nginx.service\n");
        proc.add_holder("104", "nginx", "2400", 4000001, "0::/user.slice/session-2.scope\n");
        // Gone before its cgroup is read ("?", null in JSON); its user and name are the scan's.
        proc.add_holder("0105", "late", "50", 0, "");
    }
    RunResult run(const TempDir& home, const std::vector<std::string>& args) {
        ScopedEnv env("HOME", home.path.c_str());
        HostRoots roots;
        roots.proc = proc.root();
        roots.cgroup = cgroup.path;
        return run_console_on(args, roots);
    }
    // The text run and the JSON run of the same options, read back.
    std::pair<GroupNumbers, GroupNumbers> run_both(const std::vector<std::string>& args) {
        RunResult text = run(text_home, args), json = run(json_home, with_json(args));
        EXPECT_EQ(text.status, 0);
        EXPECT_EQ(json.status, 0);
        EXPECT_EQ(json.messages, text.messages);
        keep(json.output);
        const std::string key = args[1];
        const bool pss = has(args, "--pss");
        return {read_text_groups(text.output, key == "cgroup", has_trend(args), pss),
                read_json_groups(json.output, key, has_trend(args), pss)};
    }
    void expect_same(const std::pair<GroupNumbers, GroupNumbers>& forms) {
        auto [text, json] = forms;
        // The text shows no number for a gone group; the document keeps the last run's.
        for (std::size_t i = 0; i < std::min(text.rows.size(), json.rows.size()); ++i)
            if (text.rows[i].mark == "gone") text.rows[i].previous_kb = json.rows[i].previous_kb;
        EXPECT_EQ(json, text);
        for (std::size_t i = 0; i < std::min(text.rows.size(), json.rows.size()); ++i)
            EXPECT_EQ(mask_control_bytes(json.rows[i].key), text.rows[i].key);
    }
    std::string cache(const TempDir& home, const std::string& key) {
        return read_text_file(home / (".cache/quarry/pagelore." + key + ".cache"));
    }
};

}  // namespace

TEST_F(GroupJson, GroupViewsCarryTheNumbersOfTheText) {
    for (const char* key : {"cgroup", "user", "name"})
        for (const auto& more :
             std::vector<std::vector<std::string>>{{}, {"-n", "2"}, {"-n", "0"}}) {
            std::vector<std::string> args{"--by", key};
            args.insert(args.end(), more.begin(), more.end());
            auto forms = run_both(args);
            expect_same(forms);
            EXPECT_EQ(forms.second.total_kb, 9950) << key;
            EXPECT_EQ(forms.second.processes, 5) << key;
        }
    // The charge is the kernel's number or null; user and name rows have no such member.
    auto [text, json] = run_both({"--by", "cgroup"});
    ASSERT_EQ(json.rows.size(), 4u);
    EXPECT_EQ(json.rows[0].key, "/system.slice/postgresql.service");
    EXPECT_EQ(json.rows[0].charged_kb, 6144);
    EXPECT_EQ(json.rows[1].charged_kb, -1);
    EXPECT_EQ(json.rows[3].key, vanished_key);
    EXPECT_EQ(run_both({"--by", "name"}).second.rows[0].charged_kb, -2);
}

TEST_F(GroupJson, GroupTrendAndCacheFollowTheText) {
    expect_same(run_both({"--by", "name", "--trend"}));
    EXPECT_EQ(cache(json_home, "name"), cache(text_home, "name"));

    // postgres grows, nginx shrinks, the web worker ends, redis starts.
    proc.add_holder("101", "postgres", "4000", 0, "0::/system.slice/postgresql.service\n");
    proc.add_holder("104", "nginx", "1400", 4000001, "0::/user.slice/session-2.scope\n");
    proc.add_holder("103", "web worker", "0", 65534, "0::/system.slice/nginx.service\n");
    proc.add_holder("106", "redis", "800", 0, "0::/system.slice/redis.service\n");
    auto forms = run_both({"--by", "name", "--trend", "-n", "100"});
    expect_same(forms);
    std::vector<std::string> marks;
    for (const GroupRow& r : forms.second.rows)
        marks.push_back(r.key + " " + r.mark + " " + std::to_string(r.previous_kb));
    EXPECT_EQ(marks,
              (std::vector<std::string>{"postgres up 5000", "nginx down 2400", "redis new -1",
                                        "late same 50", "web worker gone 2500"}));
    EXPECT_EQ(cache(json_home, "name"), cache(text_home, "name"));
    EXPECT_FALSE(path_exists(json_home / ".cache/quarry/pagelore.cache"));

    expect_same(run_both({"--by", "cgroup", "--trend"}));
    EXPECT_EQ(cache(json_home, "cgroup"), cache(text_home, "cgroup"));
}

// --by with --pss: groups sum the proportional numbers; a group with any process that kept its
// VmSwap is not proportional, and the document counts those processes as the text's last line.
TEST_F(GroupJson, PssGroupsSayWhetherTheirSumIsProportional) {
    proc.add_rollup(101, 1000);
    proc.add_rollup(102, 900);
    proc.add_rollup(104, 2000);
    for (const char* key : {"cgroup", "name", "user"}) {
        auto forms = run_both({"--by", key, "--pss", "--trend"});
        expect_same(forms);
        EXPECT_EQ(forms.second.not_proportional, 2) << key;  // 103 and the late one
    }
    const std::string document = documents[1];  // --by name
    JsonValue doc;
    std::string error;
    ASSERT_TRUE(parse_json(document, doc, error)) << error;
    std::vector<std::string> rows;
    for (const JsonValue& row : doc.get("rows")->items)
        rows.push_back((row.get("key")->is_null() ? "null" : row.get("key")->text) + " " +
                       std::to_string(row.get("held_kb")->integer()) +
                       (row.get("proportional")->boolean ? " proportional" : " VmSwap"));
    EXPECT_EQ(rows, (std::vector<std::string>{"web worker 2500 VmSwap", "nginx 2000 proportional",
                                              "postgres 1900 proportional", "late 50 VmSwap"}));
}

// Keys are bytes too: names and cgroup paths arrive whole, as the strings they were, each
// stray byte as U+FFFD; the text cuts and masks them for the terminal.
TEST_F(GroupJson, HostileKeysAreDataInTheGroupViews) {
    const std::vector<std::string> keys = {
        "quote\"d and spaced",
        "back\\slash\\",
        "\x01"
        "ctl\x1b[31m\x7f\xC2\x9B",
        "bad\xff\xfe\x80",
        "cut\xE2\x96",
        "\xE2\x96\xB2 \xF0\x9F\x90\xA7",
        std::string(100, 'w') + " " + std::string(154, 'x'),
    };
    const std::string long_path = "/" + std::string(4999, 'p');
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::string path = i + 1 == keys.size() ? long_path : "/" + keys[i];
        proc.add_holder(std::to_string(300 + i), keys[i], std::to_string(900 - i), 0,
                        "0::" + path + "\n");
    }
    for (const char* view : {"name", "cgroup"}) {
        auto [text, json] = run_both({"--by", view, "--trend", "-n", "100"});
        EXPECT_EQ(json, text) << view;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::string raw = keys[i];
            if (std::string(view) == "cgroup") raw = i + 1 == keys.size() ? long_path : "/" + raw;
            auto row = std::find_if(json.rows.begin(), json.rows.end(), [&](const GroupRow& r) {
                return r.held_kb == static_cast<long>(900 - i);
            });
            ASSERT_NE(row, json.rows.end()) << view << " " << i;
            EXPECT_EQ(row->key, replace_invalid_utf8(raw)) << view << " " << i;
        }
    }
}

// The real kernel: holders pushed into swap by the fixture show the same numbers in both forms
// of two runs, wherever the kernel's own VmSwap did not move between them.
TEST_F(ConsoleJsonBinary, RealSwapUsersCarryTheSameNumbers) {
    SwapFixture lab;
    std::string why;
    if (!lab.up(3, 16, why)) GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    TempDir home;
    ProcessOptions options;
    options.unset_env = {"DISPLAY"};
    options.set_env = {"HOME=" + home.path};
    std::vector<long> before;
    for (const SwapHolder& h : lab.holders) before.push_back(kernel_vmswap(h.pid));
    ProcessResult text =
        run_process({pagelore_binary(), "--logic", "run", "--trend", "-n", "100000"}, options);
    ProcessResult json = run_process(
        {pagelore_binary(), "--logic", "run", "--trend", "--json", "-n", "100000"}, options);
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    Numbers from_text = read_text_report(text.out),
            from_json = read_json_report(keep(json.out), true);
    for (std::size_t i = 0; i < lab.holders.size(); ++i) {
        const SwapHolder& h = lab.holders[i];
        auto row_of = [&](const Numbers& n) {
            auto found = std::find_if(n.rows.begin(), n.rows.end(),
                                      [&](const Row& r) { return r.pid == h.pid; });
            return found == n.rows.end() ? Row() : *found;
        };
        Row t = row_of(from_text), j = row_of(from_json);
        ASSERT_EQ(j.pid, h.pid) << "no row for " << h.name << " in\n" << json.out;
        EXPECT_EQ(j.name, h.name);
        EXPECT_EQ(t.mark, "new");
        // The JSON run compares with the text run's cache.
        EXPECT_EQ(j.previous_kb, t.kb) << h.name;
        if (kernel_vmswap(h.pid) == before[i]) {
            EXPECT_EQ(j.kb, t.kb) << h.name;
            EXPECT_EQ(j.mark, "same") << h.name;
        }
    }

    // The fixture's cgroup in the cgroup view: its processes, and what they hold.
    ProcessResult by_text = run_process(
        {pagelore_binary(), "--logic", "run", "--by", "cgroup", "-n", "100000"}, options);
    ProcessResult by_json = run_process(
        {pagelore_binary(), "--logic", "run", "--by", "cgroup", "--json", "-n", "100000"}, options);
    ASSERT_EQ(by_text.status, 0) << by_text.err;
    ASSERT_EQ(by_json.status, 0) << by_json.err;
    auto row_of = [&](const GroupNumbers& n) {
        auto found = std::find_if(n.rows.begin(), n.rows.end(),
                                  [&](const GroupRow& r) { return r.key == lab.cgroup; });
        return found == n.rows.end() ? GroupRow() : *found;
    };
    GroupRow t = row_of(read_text_groups(by_text.out, true, false));
    GroupRow j = row_of(read_json_groups(keep(by_json.out), "cgroup", false));
    EXPECT_EQ(j.processes, 3) << by_json.out;
    EXPECT_EQ(t.processes, 3) << by_text.out;
    bool still = true;
    for (std::size_t i = 0; i < lab.holders.size(); ++i)
        still = still && kernel_vmswap(lab.holders[i].pid) == before[i];
    if (still) {
        EXPECT_EQ(j.held_kb, t.held_kb);
    }

    // --pss as root: every holder's proportional number could be read.
    ProcessResult pss_text =
        run_process({pagelore_binary(), "--logic", "run", "--pss", "-n", "100000"}, options);
    ProcessResult pss_json = run_process(
        {pagelore_binary(), "--logic", "run", "--pss", "--json", "-n", "100000"}, options);
    ASSERT_EQ(pss_json.status, 0) << pss_json.err;
    Numbers pss_rows = read_json_report(keep(pss_json.out), false, true);
    Numbers pss_text_rows = read_text_report(pss_text.out, true);
    for (const SwapHolder& h : lab.holders) {
        auto row_of = [&](const Numbers& n) {
            auto found = std::find_if(n.rows.begin(), n.rows.end(),
                                      [&](const Row& r) { return r.pid == h.pid; });
            return found == n.rows.end() ? Row() : *found;
        };
        EXPECT_EQ(row_of(pss_rows).proportional, 1) << h.name;
        EXPECT_EQ(row_of(pss_text_rows).proportional, 1) << h.name;
        EXPECT_GT(row_of(pss_rows).kb, 0) << h.name;
    }
}
