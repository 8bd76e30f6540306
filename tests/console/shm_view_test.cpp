// The SysV shared memory segments: /proc/sysvipc/shm as the kernel writes it and as older or
// odd ones might, --logic shm as text, JSON and its errors, and the metric.
#include <gtest/gtest.h>

#include "console/commands.h"
#include "console/metrics_command.h"
#include "swap/read/sysv_shm.h"
#include "tests/support/json_documents.h"
#include "tests/support/proc_fixture.h"

namespace {

// The names in this line decide where each value is found, so a table may have its columns in
// another order, as one parser case has. On its own it is a table without segments, and its
// newline lets rows be appended directly.
const std::string header =
    "       key      shmid perms                  size  cpid  lpid nattch   uid   gid  cuid  "
    "cgid      atime      dtime      ctime                   rss                  swap\n";

// A segment's line with the given key, shmid, attached count, uid, rss and swap (bytes).
std::string segment(const std::string& key, const std::string& shmid, const std::string& nattch,
                    const std::string& uid, const std::string& rss, const std::string& swap) {
    // The values must stand in the order of the header above. The columns that are not parameters
    // are fixed: 4242 is the cpid, which comes back as the creator's pid in the views, and 4243
    // the lpid, which no expected row shows.
    return key + " " + shmid + " 600 8388608 4242 4243 " + nattch + " " + uid +
           " 0 0 0 1700000000 1700000001 1700000002 " + rss + " " + swap + "\n";
}

// The command is looked up by its name, so these tests also need it to be registered as "shm". The
// tree's roots take the place of the real /proc.
RunResult run_shm(const ProcTree& tree, const std::vector<std::string>& args) {
    return run_console_command(*find_console_command("shm"), args, tree.roots());
}

using ShmView = SchemaCheckedTest;

}  // namespace

// A false result stands for a table without a swap column or without any text, and no segment
// comes with it. A header without rows is still a known table.
TEST(SysvShm, ParsesTheKernelsTable) {
    struct Case {
        const char* what;
        std::string text;
        bool known;
        std::vector<long> fields;  // key, shmid, attached, uid, rss kB, swap kB of each
    } cases[] = {
        {"two segments",
         header + segment("0", "5", "0", "0", "4096", "8192") +
             segment("1347440640", "6", "2", "1000", "1048576", "0"),
         true,
         {0, 5, 0, 0, 4, 8, 1347440640, 6, 2, 1000, 1024, 0}},
        {"a negative key",
         header + segment("-1", "7", "1", "0", "0", "1023"),
         true,
         {-1, 7, 1, 0, 0, 0}},
        {"huge values are held",
         header + segment("0", "8", "0", "0", "18446744073709551615", "99999999999999999999999"),
         true,
         {0, 8, 0, 0, 9223372036854775807L / 1024, 9223372036854775807L / 1024}},
        {"the columns in another order",
         "shmid swap key nattch uid cpid rss\n9 2048 3 1 0 10 1024\n",
         true,
         {3, 9, 1, 0, 1, 2}},
        {"lines that do not parse are left out",
         header + "0 1 600 4096\n" + segment("x", "2", "0", "0", "0", "0") +
             segment("0", "-3", "0", "0", "0", "0") + segment("0", "4", "0", "0", "0", "1024"),
         true,
         {0, 4, 0, 0, 0, 1}},
        {"no segment at all", header, true, {}},
        {"an older kernel without the swap column",
         "       key      shmid perms       size  cpid  lpid nattch   uid   gid  cuid  cgid "
         "atime dtime ctime rss\n0 1 600 4096 1 1 0 0 0 0 0 0 0 0 4096\n",
         false,
         {}},
        {"empty", "", false, {}},
    };
    // Bytes become whole kB rounded down: 8192 gives 8 and 1023 gives 0. A number too large for a
    // long is held at its maximum before the division. A row that is too short, has a key that is
    // no number or a negative shmid is dropped alone, and the rows after it still count.
    for (const Case& c : cases) {
        std::vector<SysvSegment> segments;
        EXPECT_EQ(parse_sysv_shm(c.text, segments), c.known) << c.what;
        std::vector<long> got;
        // Six numbers for each segment go into one flat list, so a missing, extra or misplaced
        // segment shows as a difference just like a wrong value.
        for (const SysvSegment& s : segments)
            got.insert(got.end(), {s.key, s.shmid, s.attached, s.uid, s.resident_kb, s.swap_kb});
        EXPECT_EQ(got, c.fields) << c.what;
    }
}

// Segment 6 is resident only and is left out of rows, count and total. The others hold 8 + 2048 +
// 8 = 2064 kB. Segments 5 and 8 hold the same amount, and 5 comes first.
TEST_F(ShmView, ListsTheSegmentsHoldingSwapLargestFirst) {
    ProcTree tree;
    tree.add_file("sysvipc/shm", header + segment("0", "5", "0", "0", "4096", "8192") +
                                     segment("1347440640", "6", "2", "4000001", "1048576", "0") +
                                     segment("-2", "7", "1", "0", "8192", "2097152") +
                                     segment("5678", "8", "0", "4000001", "0", "8192"));
    // The keys below it are the 32 bits in hex, so -2 reads 0xfffffffe and 5678 reads 0x0000162e.
    const std::string head =
        "SysV shared memory: 2064 kB in 3 segments\n"
        "       key       shmid      cpid  attached  resident kB  swapped kB  owner\n";
    RunResult text = run_shm(tree, {});
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(text.messages.empty());
    EXPECT_EQ(text.output,
              head +
                  "0xfffffffe           7      4242         1            8        2048  root\n"
                  "0x00000000           5      4242         0            4           8  root\n"
                  "0x0000162e           8      4242         0            0           8  4000001\n");
    // -n limits the rows, not the sums: the first line still speaks of all three segments. With 0
    // the column titles go too.
    EXPECT_EQ(run_shm(tree, {"-n", "1"}).output,
              head + "0xfffffffe           7      4242         1            8        2048  root\n");
    EXPECT_EQ(run_shm(tree, {"-n", "0"}).output, "SysV shared memory: 2064 kB in 3 segments\n");

    // JSON gives the key as the signed number of the table, not in hex, and keeps the uid beside
    // the owner's name.
    RunResult json = run_shm(tree, {"--json", "-n", "2"});
    EXPECT_EQ(keep(json.output),
              "{\"version\":1,\"view\":\"shm\",\"total_kb\":2064,\"segments\":3,\"rows\":["
              "{\"key\":-2,\"shmid\":7,\"owner\":\"root\",\"uid\":0,\"creator_pid\":4242,"
              "\"attached\":1,\"resident_kb\":8,\"swap_kb\":2048},"
              "{\"key\":0,\"shmid\":5,\"owner\":\"root\",\"uid\":0,\"creator_pid\":4242,"
              "\"attached\":0,\"resident_kb\":4,\"swap_kb\":8}]}\n");

    // The metric is in bytes again, 2048 kB being 2097152, and labels the key in hex as the text
    // does.
    RunResult metrics = run_metrics_on({"-n", "2"}, tree.roots());
    EXPECT_NE(metrics.output.find("# TYPE pagelore_sysv_shm_swap_bytes gauge\n"
                                  "pagelore_sysv_shm_swap_bytes{key=\"0xfffffffe\",shmid=\"7\"} "
                                  "2097152\n"
                                  "pagelore_sysv_shm_swap_bytes{key=\"0x00000000\",shmid=\"5\"} "
                                  "8192\n"),
              std::string::npos)
        << metrics.output;
}

// Status 1 is a table that cannot be used, 2 a wrong command line. The cases with wrong arguments
// have a good table, so only the arguments can be the cause.
TEST(ShmViewErrors, EachFailureHasItsMessageAndStatus) {
    struct Case {
        std::vector<std::string> args;
        std::string table;  // empty: no file
        int status;
        std::string message;  // after "pagelore: "; ROOT stands for the tree's root
    } cases[] = {
        {{}, "", 1, "ROOT/sysvipc/shm: No such file or directory"},
        {{}, "key shmid rss\n", 1, "ROOT/sysvipc/shm: no swap column"},
        {{"-n"}, header, 2, "error: -n needs a number of segments"},
        {{"-n", "-1"}, header, 2, "error: invalid -n '-1' (want 0 to 1000000)"},
        {{"--pss"}, header, 2, "unknown option --pss"},
    };
    for (const Case& c : cases) {
        ProcTree tree;
        if (!c.table.empty()) tree.add_file("sysvipc/shm", c.table);
        std::string message = "pagelore: " + c.message;
        // The root differs for each tree, so the expected message gets it only here.
        if (message.find("ROOT") != std::string::npos)
            message.replace(message.find("ROOT"), 4, tree.root());
        RunResult r = run_shm(tree, c.args);
        EXPECT_EQ(r.status, c.status) << message;
        EXPECT_EQ(r.output, "");
        // The whole list is compared: a second message would fail as well.
        EXPECT_EQ(r.messages, std::vector<std::string>{message});
    }
}
