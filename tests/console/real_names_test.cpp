// Real processes with names that the kernel escapes in their status file (a backslash, a
// newline) or that a terminal would act on (a right-to-left override), through the real
// binary: the text views show the status file's bytes with the override masked (the report
// its first word), JSON and metrics carry the whole names the processes were given, and both
// metric families the same one.
#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/json_documents.h"
#include "tests/support/json_reader.h"
#include "tests/support/run_process.h"
#include "tests/support/swap_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

struct Name {
    std::string given;   // what the holder set with PR_SET_NAME
    std::string shown;   // what the name view shows: the status file's bytes, masked
    std::string column;  // what the report's column shows of it: the first word
    std::string label;   // the metrics label value
};

const std::vector<Name> names = {
    {"two words", "two words", "two", "two words"},
    {"bs\\back", "bs\\\\back", "bs\\\\back", "bs\\\\back"},
    {"nl\nx", "nl\\nx", "nl\\nx", "nl\\nx"},
    {"a\xE2\x80\xAEtxt.exe", "a?txt.exe", "a?txt.exe", "a\xE2\x80\xAEtxt.exe"},
};

ProcessResult pagelore(const std::vector<std::string>& words) {
    std::vector<std::string> argv{pagelore_binary(), "--logic"};
    argv.insert(argv.end(), words.begin(), words.end());
    TempDir home;
    ProcessOptions options;
    options.unset_env = {"DISPLAY"};
    options.set_env = {"HOME=" + home.path};
    ProcessResult r = run_process(argv, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r;
}

// The lines of text that begin with prefix.
std::vector<std::string> lines_from(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

// Each member named member of the rows of document whose number member has, by that number.
std::string string_of_row(const std::string& document, const char* number, long long value,
                          const char* member) {
    JsonValue doc;
    std::string error;
    EXPECT_TRUE(parse_json(document, doc, error)) << error;
    for (const JsonValue& row : doc.get("rows")->items)
        if (row.get(number)->integer() == value) return row.get(member)->text;
    return "(no row)";
}

using RealNames = SchemaCheckedTest;

}  // namespace

TEST_F(RealNames, EachFaceShowsTheNameItsOwnWay) {
    SwapFixture lab;
    for (const Name& n : names) lab.names.push_back(n.given);
    std::string why;
    if (!lab.up(4, 8, why)) GTEST_SKIP() << "this machine cannot put processes into swap: " << why;

    ProcessResult text = pagelore({"run", "-n", "100000"});
    ProcessResult json = pagelore({"run", "--json", "-n", "100000"});
    ProcessResult groups = pagelore({"run", "--by", "name", "-n", "100000"});
    ProcessResult group_json = pagelore({"run", "--by", "name", "--json", "-n", "100000"});
    ProcessResult metrics = pagelore({"metrics", "-n", "1000"});
    keep(json.out);
    keep(group_json.out);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Name& n = names[i];
        const int pid = lab.holders[i].pid;
        char head[16];
        std::snprintf(head, sizeof head, "%6d ", pid);
        std::vector<std::string> rows = lines_from(text.out, head);
        ASSERT_EQ(rows.size(), 1u) << pid << " in\n" << text.out;
        EXPECT_EQ(rows[0].substr(7, 20), n.column + std::string(20 - n.column.size(), ' ')) << i;
        EXPECT_EQ(string_of_row(json.out, "pid", pid, "name"), n.given) << i;

        // The name view's key is the text after its two number columns.
        int keyed = 0;
        for (const std::string& line : lines_from(groups.out, ""))
            keyed += line.size() > 23 && line.substr(23) == n.shown;
        EXPECT_EQ(keyed, 1) << i << "\n" << groups.out;
        JsonValue doc;
        std::string error;
        ASSERT_TRUE(parse_json(group_json.out, doc, error)) << error;
        int found = 0;
        for (const JsonValue& row : doc.get("rows")->items)
            found += row.get("key")->text == n.given;
        EXPECT_EQ(found, 1) << i << "\n" << group_json.out;

        const std::string label = "name=\"" + n.label + "\"";
        EXPECT_EQ(lines_from(metrics.out, "pagelore_process_swap_bytes{pid=\"" +
                                              std::to_string(pid) + "\"," + label + "} ")
                      .size(),
                  1u)
            << i << "\n"
            << metrics.out;
        EXPECT_EQ(lines_from(metrics.out, "pagelore_name_swap_bytes{" + label + "} ").size(), 1u)
            << i << "\n"
            << metrics.out;
    }
}
