#include <climits>
#include <cstring>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "swap/read/process_scan.h"
#include "swap/read/status_parse.h"
#include "swap/read/task_name.h"
#include "tests/swap/fgets_reference.h"
#include "tests/support/proc_fixture.h"

// Status texts where reading in fgets pieces matters: long lines whose continuation pieces
// look like keys, lines of exactly 511 bytes, NUL bytes, CR, repeated keys, missing values.
static std::vector<std::string> tricky_status_texts() {
    std::string x511(511, 'x');
    return {
        "Name:\tbash\nVmSwap:\t     123 kB\n",
        "Name:\tlab hold 2\nVmSwap:\t42 kB\n",
        "Name:\t" + std::string(300, 'n') + "\nVmSwap:\t7 kB\n",
        x511 + "VmSwap: 77 kB\n",                    // continuation piece parses as VmSwap
        x511 + "\nVmSwap: 5 kB\n",                   // 511 bytes, then "\n" alone
        std::string(510, 'x') + "\nVmSwap: 6 kB\n",  // 510 bytes and its newline fit
        "Name: " + std::string(505, 'a') + "Name: evil\nVmSwap: 9\n",
        "Name:" + std::string(506, ' ') + "late\nVmSwap: 3\n",  // first piece has no word
        "VmSwap:" + std::string(504, ' ') + "8 kB\n",           // digits fall in the next piece
        "VmSwap:" + std::string(503, ' ') + "88 kB\n",          // one digit in each piece
        std::string("VmSwap:\0 99 kB\nName:\ta\0b\n", 26),      // a C string stops at NUL
        "Name:\tcr\r\nVmSwap:\t12\r\n",
        "VmSwap: 10\nVmSwap: 20\nName: first\nName: second\n",  // later lines win
        "VmSwap:\t-5 kB\nName: neg\n",
        "VmSwap: +7\n",
        "VmSwap: kB\nName:\n",
        "VmSwap:0\nName:x",  // no newline at the end
        " VmSwap: 4\nname: lower\n",
        std::string(1022, 'x') + "VmSwap: 31 kB\n",    // two whole pieces, then the key
        std::string(1021, 'x') + "\nVmSwap: 32 kB\n",  // the newline ends the second
        std::string(1533, 'x') + "Name: third\n",      // three pieces before the name
        std::string(15, 'x') + "\nVmSwap: 33\n" +
            std::string(16, '\n'),  // newlines at 16-byte edges
        "",
    };
}

// Random status-like texts from key and filler tokens, some longer than the 16 kB read buffer.
static std::vector<std::string> random_status_texts() {
    const char* tokens[] = {"Name:",  "VmSwap:", " ", "\t", "\n", "\n",
                            "12345 ", "-7 ",     "x", "kB", "\r", "abc"};
    std::mt19937 rng(20240501);
    std::vector<std::string> texts;
    for (int i = 0; i < 150; ++i) {
        std::size_t length = i % 10 == 0 ? 40000 : rng() % 2000;
        std::string text;
        while (text.size() < length) {
            const char* t = tokens[rng() % (sizeof tokens / sizeof *tokens)];
            text += rng() % 40 == 0 ? std::string(rng() % 600, 'p') : std::string(t);
            if (rng() % 97 == 0) text += '\0';
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(StatusReading, MatchesFgetsLineByLineOnTrickyAndRandomTexts) {
    std::vector<std::string> texts = tricky_status_texts();
    for (const std::string& t : random_status_texts()) texts.push_back(t);

    ProcTree tree;
    for (std::size_t i = 0; i < texts.size(); ++i) tree.add(std::to_string(1000 + i), texts[i]);
    std::vector<SwapEntry> scanned;
    long total = 0;
    ASSERT_TRUE(scan_processes(scanned, total, tree.root()));
    std::map<int, SwapEntry> by_pid;
    for (const SwapEntry& e : scanned) by_pid[e.pid] = e;

    long expected_total = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        int pid = static_cast<int>(1000 + i);
        SwapEntry want = reference_status(tree.dir / (std::to_string(pid) + "/status"));
        expected_total += want.swap_kb;

        SwapEntry parsed;
        parse_status_text(texts[i], parsed);
        EXPECT_STREQ(parsed.name, want.name) << "text " << i;
        EXPECT_EQ(parsed.swap_kb, want.swap_kb) << "text " << i;

        auto found = by_pid.find(pid);
        ASSERT_EQ(found != by_pid.end(), want.swap_kb >= 1) << "text " << i;
        if (found == by_pid.end()) continue;
        EXPECT_STREQ(found->second.name, want.name) << "text " << i;
        EXPECT_EQ(found->second.swap_kb, want.swap_kb) << "text " << i;
        EXPECT_EQ(found->second.prev_kb, -2);
    }
    EXPECT_EQ(total, expected_total);
}

TEST(StatusReading, HugeVmSwapSaturatesAndTheTotalDoesNotOverflow) {
    ProcTree tree;
    tree.add_process(10, "big", "99999999999999999999999");
    tree.add_process(11, "also", "5");
    std::vector<SwapEntry> entries;
    long total = 0;
    ASSERT_TRUE(scan_processes(entries, total, tree.root()));
    ASSERT_EQ(entries.size(), 2u);
    long kept_max = std::max(entries[0].swap_kb, entries[1].swap_kb);
    EXPECT_EQ(kept_max, LONG_MAX);
    EXPECT_EQ(total, LONG_MAX);
}

// The kernel escapes a backslash as "\\" and a newline as "\n" and nothing else; only those
// are undone, left to right, and a backslash it cannot have written stays.
TEST(TaskName, UndoesTheKernelsTwoEscapesAndNothingElse) {
    struct Case {
        std::string status, name;
    } cases[] = {
        {"bs\\\\back", "bs\\back"},
        {"nl\\nx", "nl\nx"},
        {"\\\\n", "\\n"},                // an escaped backslash, then a plain n
        {"\\\\\\n", "\\\n"},             // an escaped backslash, then a newline
        {"tab\\t\\040", "tab\\t\\040"},  // not escapes of this file: as they are
        {"end\\", "end\\"},
        {"\\", "\\"},
        {"lab hold 2\t", "lab hold 2\t"},
        {std::string("nul\0\\n", 6), std::string("nul\0\n", 5)},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unescape_task_name(c.status), c.name) << testing::PrintToString(c.status);
}
