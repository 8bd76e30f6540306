// --logic summary --json against the text of the same run: one member per line, the same
// numbers, null where the text says "not available", and documents the tools accept.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "console/summary_command.h"
#include "tests/support/json_documents.h"
#include "tests/support/json_reader.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/swap_fixture.h"

namespace {

// Two segments in swap, one that is not: 2000 kB in 2 segments.
const std::string sysv_shm_text =
    "       key      shmid perms                  size  cpid  lpid nattch   uid   gid  cuid  "
    "cgid      atime      dtime      ctime                   rss                  swap\n"
    "         0          1  1600              1048576    10    10      0     0     0     0     "
    "0          0          0          0                  4096               1024000\n"
    "  12345678          2   600              2097152    11    11      1     0     0     0     "
    "0          0          0          0               1048576               1024000\n"
    "        -1          3   600                 4096    12    12      0     0     0     0     "
    "0          0          0          0                  4096                     0\n";

// A host with every file the summary reads, and a swap area whose path is no text at all.
struct SummaryJsonHost {
    ProcTree tree;
    TempDir sys;
    // Kept apart from the directory itself so that a case can point the run at a path that does
    // not exist. It must be declared after sys, whose path it copies.
    std::string sys_root = sys.path;
    // The figures fit together: meminfo's used swap, 8388604 - 8152076 = 236528 kB, is the sum of
    // the two areas' 200000 and 36528. The processes hold 1300 + 1200 + 3500 = 6000 kB of it.
    SummaryJsonHost() {
        tree.add_process(100, "parent", "4000");
        tree.add_process(101, "child", "3900");
        tree.add_process(200, "other", "3500");
        tree.add_rollup(100, 1300);
        tree.add_rollup(101, 1200);  // 200 has none: its VmSwap counts, marked
        tree.add_file("meminfo",
                      "MemTotal: 1000000 kB\nSwapCached: 1024 kB\nSwapTotal: 8388604 kB\n"
                      "SwapFree: 8152076 kB\nZswap: 2048 kB\nZswapped: 8192 kB\n");
        // The second path has the kernel's octal escape for a space, quotes, a control character,
        // a byte that UTF-8 never has and a sequence cut short, all of which the JSON must
        // survive.
        tree.add_file("swaps",
                      "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
                      "/dev/zram0 partition 4194300 200000 100\n"
                      "/swap\\040\"file\"\x01\xff\xE2\x96 file 4194304 36528 -2\n");
        tree.add_file("pressure/memory",
                      "some avg10=0.12 avg60=0.50 avg300=1.75 total=123456\n"
                      "full avg10=0.00 avg60=0.10 avg300=0.95 total=65432\n");
        write_text_file(sys / "module/zswap/parameters/enabled", "Y\n");
        write_text_file(sys / "block/zram0/disksize", "4294967296\n");
        // The first two numbers are the original and the compressed bytes: 200000 kB, as much as
        // /dev/zram0 has in use above, and 50000 kB.
        write_text_file(sys / "block/zram0/mm_stat", "204800000 51200000 52000000 0 0 0 0\n");
        write_text_file(sys / "block/zram1/disksize", "0\n");     // not set up
        write_text_file(sys / "block/zram2/disksize", "4096\n");  // no mm_stat
        tree.add_file("sysvipc/shm", sysv_shm_text);
        // This file marks a v2 hierarchy, where a cgroup's figure includes its descendants: the
        // 20000 kB of tmp.mount contain the 1000 kB of user.slice.
        tree.add_file("cgroup/cgroup.controllers", "memory\n");
        tree.add_file("cgroup/tmp.mount/memory.swap.current", "20480000\n");
        tree.add_file("cgroup/tmp.mount/user.slice/memory.swap.current", "1024000\n");
    }
    void zswap_enabled(const char* text) {
        write_text_file(sys / "module/zswap/parameters/enabled", text);
    }
    // The roots are built anew for each run, so a change to sys_root after construction takes
    // effect.
    RunResult run(const std::vector<std::string>& args) {
        return run_summary_on(args, roots_at(tree.root(), sys_root));
    }
};

// The numbers of each line of the text, in order, as the document should carry them: every
// run of digits (a percentage's digits together, as hundredths), and "null" for each
// "not available".
std::vector<std::string> text_numbers(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The label keeps its leading spaces, which the labels in json_numbers must repeat. A line
        // without a colon is all label and yields no number.
        std::string label = line.substr(0, line.find(':'));
        std::string rest = line.substr(label.size());
        if (label == "device" && rest.find(" file,") != std::string::npos) {
            // the path's own bytes are not numbers
            rest = rest.substr(rest.find(" file,"));
        }
        std::string digits;
        bool negative = false;
        // One step past the end is intended: the space supplied there closes a run of digits that
        // ends the line.
        for (std::size_t i = 0; i <= rest.size(); ++i) {
            if (rest.compare(i, 13, "not available") == 0) {
                out.push_back(label + " null");
                // The phrase has 13 characters; the loop's own step skips the last one.
                i += 12;
                continue;
            }
            char c = i < rest.size() ? rest[i] : ' ';
            // A point is passed over inside a number and does not start one. So 0.12 gathers
            // "012", which std::stol turns into 12, the hundredths the document carries.
            if ((c >= '0' && c <= '9') || (c == '.' && !digits.empty())) {
                if (c != '.') digits += c;
                // The sign is looked up when the first digit arrives, from the character before
                // it: a priority of -2 becomes "device -2".
                if (digits.size() == 1) negative = i > 0 && rest[i - 1] == '-';
            } else if (!digits.empty()) {
                out.push_back(label + " " + (negative ? "-" : "") +
                              std::to_string(std::stol(digits)));
                digits.clear();
            }
        }
    }
    return out;
}

// The same from the document, member by member in the text's order.
std::vector<std::string> json_numbers(const JsonValue& doc) {
    // The lists are compared position by position, so the calls below must follow the order of the
    // numbers within each line of the text as well as the order of the lines.
    std::vector<std::string> out;
    // A missing member fails here under its label and adds nothing; a null one becomes the entry
    // that text_numbers makes of "not available".
    auto add = [&](const std::string& label, const JsonValue* v) {
        EXPECT_TRUE(v) << label;
        if (!v) return;
        if (v->is_null()) {
            out.push_back(label + " null");
        } else {
            EXPECT_TRUE(v->is_integer()) << label;
            out.push_back(label + " " + std::to_string(v->integer()));
        }
    };
    const JsonValue* space = doc.get("swap_space");
    if (space->is_null()) {
        add("swap space", space);
    } else {
        add("swap space", space->get("total_kb"));
        add("swap space", space->get("used_kb"));
        // With 236528 of 8388604 kB in use this gives 28, the digits of 2.8%. Without any swap
        // space there is no percentage, and the guard also avoids dividing by zero.
        long total = space->get("total_kb")->integer(), used = space->get("used_kb")->integer();
        // The text's percentage, as its digits read: tenths of a percent.
        if (total > 0)
            out.push_back("swap space " +
                          std::to_string(static_cast<long>(1000.0 * used / total + 0.5)));
    }
    const JsonValue* held = doc.get("held_by_processes");
    add("held by processes", held->get("kb"));
    add("held by processes", held->get("processes"));
    add("held by processes", held->get("proportional_kb"));
    add("swap cache", doc.get("swap_cache_kb"));
    add("not held by any process", doc.get("not_held_kb"));
    const JsonValue* sysv = doc.get("sysv_shm");
    if (sysv->is_null()) {
        add("  SysV shared memory", sysv);
    } else {
        add("  SysV shared memory", sysv->get("kb"));
        add("  SysV shared memory", sysv->get("segments"));
    }
    // A null object stands for one "not available" on the line, not one for each of its members.
    const JsonValue* charged = doc.get("charged_without_holder");
    if (charged->is_null()) {
        add("  charged to cgroups without a holder", charged);
    } else {
        add("  charged to cgroups without a holder", charged->get("kb"));
        add("  charged to cgroups without a holder", charged->get("cgroups"));
        // Each listed cgroup adds only its charge. The fixture's cgroup names have no digits; a
        // digit in a name printed by the text would be an extra number there.
        for (const JsonValue& g : charged->get("largest")->items)
            add("  charged to cgroups without a holder", g.get("charged_kb"));
    }
    add("  other", doc.get("other_kb"));
    const JsonValue* zswap = doc.get("zswap");
    // Three shapes are possible: null when the state is unknown, an object without sizes when
    // zswap is off and empty, which adds nothing, and one with sizes that may be null.
    if (zswap->is_null()) {
        add("zswap", zswap);
    } else if (const JsonValue* stored = zswap->get("stored_kb")) {
        add("zswap", stored);  // the text has one "not available" for both
        if (!stored->is_null()) add("zswap", zswap->get("compressed_kb"));
    }
    const JsonValue* zram = doc.get("zram");
    // Null means that the devices could not be listed and adds one entry. An empty list adds none,
    // and in both cases the loop has nothing to walk.
    if (zram->is_null()) add("zram", zram);
    for (const JsonValue& device : zram->items) {
        std::string name = device.get("name")->text;  // "zramN": its number is on the line
        out.push_back("zram " + std::to_string(std::stol(name.substr(4))));
        // A device without figures has one "not available" in the text for both sizes, so only the
        // first null is added.
        if (device.get("original_kb")->is_null()) {
            add("zram", device.get("original_kb"));
        } else {
            add("zram", device.get("original_kb"));
            add("zram", device.get("compressed_kb"));
        }
    }
    const JsonValue* pressure = doc.get("memory_pressure");
    if (pressure->is_null()) add("memory pressure", pressure);
    // A kind that is absent or null has no numbers in the text and is passed over, which also
    // covers pressure being null as a whole.
    for (const char* kind : {"some", "full"}) {
        const JsonValue* line = pressure->get(kind);
        if (!line || line->is_null()) continue;
        add("memory pressure", line->get("avg10_hundredths"));
        // The text names the averaging windows, 10 and 5, next to the values. The document has
        // them only in its member names, so they are put in by hand.
        out.push_back("memory pressure 10");
        add("memory pressure", line->get("avg300_hundredths"));
        out.push_back("memory pressure 5");
    }
    const JsonValue* devices = doc.get("devices");
    if (devices->is_null()) add("device", devices);
    for (const JsonValue& d : devices->items) {
        // text_numbers cuts off the path of a file area only. The 0 of this partition's path stays
        // among the text's numbers and needs its counterpart.
        if (d.get("path")->text == "/dev/zram0") out.push_back("device 0");  // in the path
        add("device", d.get("size_kb"));
        add("device", d.get("used_kb"));
        add("device", d.get("priority"));
    }
    // The text has this footnote only if some process lacks a rollup: 1 of 3 on the unchanged
    // host, none once process 200 has one too.
    if (held->get("not_proportional")->integer() > 0) {
        add("* VmSwap, not proportional", held->get("not_proportional"));
        add("* VmSwap, not proportional", held->get("processes"));
    }
    return out;
}

JsonValue read_document(const std::string& text) {
    JsonValue doc;
    std::string error;
    // Fatal assertions need a function returning void, so a failed parse is only recorded here and
    // the caller goes on with what was read.
    EXPECT_TRUE(parse_json(text, doc, error)) << error << ": " << text;
    // The first newline must be the last character, so a line break inside the document fails too.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line and a newline";
    return doc;
}

using SummaryJson = SchemaCheckedTest;
using SummaryJsonBinary = SchemaCheckedTest;

}  // namespace

// The whole host, then each file gone: the document follows the text line for line.
TEST_F(SummaryJson, CarriesTheNumbersOfEachLine) {
    // Each change works on a host of its own, so cases do not build on one another and their order
    // does not matter.
    struct Case {
        const char* what;
        std::function<void(SummaryJsonHost&)> change;
    } cases[] = {
        {"every file", [](SummaryJsonHost&) {}},
        {"no meminfo", [](SummaryJsonHost& h) { unlink((h.tree.dir / "meminfo").c_str()); }},
        {"meminfo without zswap",
         [](SummaryJsonHost& h) {
             // add_file replaces the whole meminfo, so the zswap lines go. A total of zero is
             // still a known figure, unlike a missing file, but has no percentage.
             h.tree.add_file("meminfo", "SwapCached: 0 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
         }},
        {"zswap off, pages still stored", [](SummaryJsonHost& h) { h.zswap_enabled("N\n"); }},
        {"zswap off, none stored",
         [](SummaryJsonHost& h) {
             h.zswap_enabled("N\n");
             // This meminfo has nothing but the zswap lines, so the swap space becomes unavailable
             // in the same case.
             h.tree.add_file("meminfo", "Zswap: 0 kB\nZswapped: 0 kB\n");
         }},
        {"neither meminfo nor the zswap parameter",
         [](SummaryJsonHost& h) {
             // With both sources gone nothing tells whether zswap is on, which is null and not
             // off.
             unlink((h.tree.dir / "meminfo").c_str());
             std::filesystem::remove_all(h.sys / "module");
         }},
        {"no /sys", [](SummaryJsonHost& h) { h.sys_root = h.sys / "missing"; }},
        {"no zram device",
         [](SummaryJsonHost& h) {
             // zram1 stays, but a disksize of 0 keeps it off the list, so the list is empty and
             // not null.
             std::filesystem::remove_all(h.sys / "block/zram0");
             std::filesystem::remove_all(h.sys / "block/zram2");
         }},
        {"pressure without full",
         [](SummaryJsonHost& h) {
             // The average without decimals must still come out in hundredths, 20 as 2000. The
             // missing full line must not take the some line with it.
             h.tree.add_file("pressure/memory", "some avg10=1.00 avg300=20\n");
         }},
        {"no pressure",
         [](SummaryJsonHost& h) { unlink((h.tree.dir / "pressure/memory").c_str()); }},
        {"no swaps", [](SummaryJsonHost& h) { unlink((h.tree.dir / "swaps").c_str()); }},
        {"no swap areas",
         [](SummaryJsonHost& h) {
             // A table with only its title is an empty list of areas, whereas the missing file in
             // the case before is null.
             h.tree.add_file("swaps", "Filename\tType\tSize\tUsed\tPriority\n");
         }},
        {"every rollup read", [](SummaryJsonHost& h) { h.tree.add_rollup(200, 3500); }},
    };
    for (const Case& c : cases) {
        SummaryJsonHost host;
        c.change(host);
        // Both runs read the same unchanging tree, so any difference between them comes from the
        // output form.
        RunResult text = host.run({}), json = host.run({"--json"});
        EXPECT_EQ(json.status, 0) << c.what;
        // What is reported about missing files must not depend on the form either.
        EXPECT_EQ(json.messages, text.messages) << c.what;
        JsonValue doc = read_document(keep(json.output));
        EXPECT_EQ(doc.get("version")->integer(), 1);
        EXPECT_EQ(doc.get("view")->text, "summary");
        EXPECT_EQ(json_numbers(doc), text_numbers(text.output)) << c.what << "\n" << text.output;
    }
}

// Names on the summary are the system's bytes: the swap area's path as /proc/swaps writes it.
TEST_F(SummaryJson, DevicePathsAndStatesAreData) {
    SummaryJsonHost host;
    RunResult r = host.run({"--json"});
    JsonValue doc = read_document(keep(r.output));
    const JsonValue* devices = doc.get("devices");
    ASSERT_EQ(devices->items.size(), 2u);
    // The escaped space stays as the four characters of the table and is not decoded. Bytes that
    // are not UTF-8 are replaced, since JSON text cannot carry them.
    EXPECT_EQ(devices->items[1].get("path")->text,
              replace_invalid_utf8("/swap\\040\"file\"\x01\xff\xE2\x96"));
    EXPECT_EQ(devices->items[1].get("type")->text, "file");
    // zram1 is not set up.
    ASSERT_EQ(doc.get("zram")->items.size(), 2u);
    // The second entry is zram2 because zram1 was skipped. Having a disksize is enough to be
    // listed, even when the missing mm_stat leaves the sizes null.
    EXPECT_EQ(doc.get("zram")->items[1].get("name")->text, "zram2");
    EXPECT_TRUE(doc.get("zram")->items[1].get("compressed_kb")->is_null());
}

// zswap's state is the module parameter's; its sizes are meminfo's, shown while it is on or
// still holds pages.
TEST_F(SummaryJson, ZswapStateIsTheParametersAndItsSizesMeminfos) {
    const std::string sizes = "Zswap: 2048 kB\nZswapped: 8192 kB\n";
    // Y and 1 mean on, N and 0 off. Without the parameter meminfo decides: stored pages mean on, a
    // meminfo without them off, and no meminfo leaves the state unknown.
    struct Case {
        const char* enabled;  // nullptr: no parameter file
        std::string meminfo;  // empty: no meminfo
        std::string member;
    } cases[] = {
        {"Y\n", sizes, R"("zswap":{"on":true,"stored_kb":8192,"compressed_kb":2048})"},
        {"N\n", "Zswap: 0 kB\nZswapped: 0 kB\n", R"("zswap":{"on":false})"},
        {"N\n", sizes, R"("zswap":{"on":false,"stored_kb":8192,"compressed_kb":2048})"},
        {"0", "", R"("zswap":{"on":false})"},
        {"1", "SwapTotal: 10 kB\n", R"("zswap":{"on":true,"stored_kb":null,"compressed_kb":null})"},
        {nullptr, sizes, R"("zswap":{"on":true,"stored_kb":8192,"compressed_kb":2048})"},
        {nullptr, "SwapTotal: 10 kB\n", R"("zswap":{"on":false})"},
        {nullptr, "", R"("zswap":null)"},
    };
    for (const Case& c : cases) {
        SummaryJsonHost host;
        // The constructor has already written the parameter. It has to go first, or the nullptr
        // cases would run with zswap on.
        std::filesystem::remove_all(host.sys / "module");
        if (c.enabled) host.zswap_enabled(c.enabled);
        host.tree.add_file("meminfo", c.meminfo);
        // An empty meminfo would be a file that was read; these cases need one that cannot be.
        if (c.meminfo.empty()) unlink((host.tree.dir / "meminfo").c_str());
        const std::string out = keep(host.run({"--json"}).output);
        // The closing brace is part of the member searched for, so {"on":false} also proves that
        // no sizes follow.
        EXPECT_NE(out.find(c.member), std::string::npos)
            << (c.enabled ? c.enabled : "no parameter") << ", " << c.meminfo << "\n"
            << out;
    }
}

// A wrong word gives status 2 and exactly one message, an unreadable /proc status 1. In both cases
// no part of a document is written.
TEST_F(SummaryJson, OtherWordsAndAnUnreadableProcAreRefused) {
    TempDir tmp;
    RunResult word = run_summary_on({"--json", "--pss"}, roots_at(tmp.path, tmp.path));
    EXPECT_EQ(word.output, "");
    EXPECT_EQ(word.messages, std::vector<std::string>{"pagelore: unknown option --pss"});
    EXPECT_EQ(word.status, 2);
    RunResult missing = run_summary_on({"--json"}, roots_at(tmp / "missing", tmp.path));
    EXPECT_EQ(missing.output, "");
    EXPECT_EQ(missing.status, 1);
}

// The real kernel, with the swap fixture's swap file among the areas: the host's fixed numbers
// (the swap space, each area's path and size, the zram devices) are the text's, and the
// document passes the tools.
TEST_F(SummaryJsonBinary, RealHostCarriesTheNumbersOfTheText) {
    // Declared first, so that the swap file it brings is still in use during both runs below.
    SwapFixture lab;
    std::string why;
    if (!lab.up(1, 8, why)) GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    ProcessOptions options;
    options.unset_env = {"DISPLAY"};
    ProcessResult text = run_process({pagelore_binary(), "--logic", "summary"}, options);
    ProcessResult json = run_process({pagelore_binary(), "--logic", "summary", "--json"}, options);
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    JsonValue doc = read_document(keep(json.out));
    long total_kb = -1;
    // The conversion must succeed: a text saying "not available" here would otherwise leave -1 to
    // be compared.
    ASSERT_EQ(std::sscanf(text.out.c_str(), "swap space: %ld kB", &total_kb), 1) << text.out;
    EXPECT_EQ(doc.get("swap_space")->get("total_kb")->integer(), total_kb);
    // The areas are written in the text's own form up to the size, so one comparison covers path,
    // type, size and order.
    std::string areas;
    for (const JsonValue& d : doc.get("devices")->items)
        areas += "device: " + d.get("path")->text + " " + d.get("type")->text + ", size " +
                 std::to_string(d.get("size_kb")->integer()) + " kB\n";
    std::string text_areas;
    std::istringstream lines(text.out);
    // The first " kB," ends the size. What follows, the used amount above all, may move between
    // the two runs and is cut off.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("device: ", 0) == 0)
            text_areas += line.substr(0, line.find(" kB,")) + " kB\n";
    EXPECT_EQ(areas, text_areas);
    // Two empty lists would be equal as well; this makes sure that a file area was really
    // compared.
    EXPECT_NE(areas.find(" file, size "), std::string::npos) << "the fixture's swap file";
}
