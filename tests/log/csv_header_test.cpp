/*
 * Feeds raw file beginnings to check_csv_header and compares both its verdict and the first line
 * it hands back, which the writers quote when they refuse a file. Most inputs appear under both
 * rules, to show where the two agree and where they part.
 */
#include <gtest/gtest.h>

#include "log/csv_header.h"

// The console cuts the first line at its first carriage return or newline; the GUI log drops
// only the carriage returns at its end. Both read it as fgets would.
TEST(CsvHeader, FirstLineDecidesAsEachWriterReadsIt) {
    const std::string header = "timestamp,app,event,a";
    const HeaderLine cut = HeaderLine::cut_at_first_break, trim = HeaderLine::trim_line_end;
    // With "\rjunk" behind the header, cut stops at the carriage return and finds the same header,
    // while trim keeps it inside the line and finds a different one. A zero byte ends the line
    // under both rules. Of 5000 bytes 4095 come back, a 4096 byte buffer less its terminator.
    const struct {
        std::string bytes;
        HeaderLine rule;
        CsvHeader check;
        std::string first_line;
    } cases[] = {
        {"", cut, CsvHeader::missing, ""},
        {"", trim, CsvHeader::missing, ""},
        {header, trim, CsvHeader::same, header},  // no newline at all
        {header, cut, CsvHeader::same, header},
        {header + "\n1,2,3,4\n", trim, CsvHeader::same, header},
        {header + "\n1,2,3,4\n", cut, CsvHeader::same, header},
        {header + "\r\n", trim, CsvHeader::same, header},
        {header + "\r\r\n", trim, CsvHeader::same, header},
        {header + "\r\r\n", cut, CsvHeader::same, header},
        {header + ",b\n", trim, CsvHeader::different, header + ",b"},
        {header + ",b\n", cut, CsvHeader::different, header + ",b"},
        {header + "\rjunk\n", trim, CsvHeader::different, header + "\rjunk"},
        {header + "\rjunk\n", cut, CsvHeader::same, header},
        {"time\rstamp\n", cut, CsvHeader::different, "time"},
        {"\n" + header + "\n", trim, CsvHeader::different, ""},
        {"\r" + header + "\n", cut, CsvHeader::different, ""},
        {std::string("timestamp\0,app", 14), trim, CsvHeader::different, "timestamp"},
        {std::string("timestamp\0,app", 14), cut, CsvHeader::different, "timestamp"},
        {std::string(5000, 'h'), trim, CsvHeader::different, std::string(4095, 'h')},
        {std::string(5000, 'h') + "\r", cut, CsvHeader::different, std::string(4095, 'h')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes) + (c.rule == cut ? " cut" : " trim"));
        // Must be overwritten in each case, also when the header is missing.
        std::string first_line = "stale";
        EXPECT_EQ(check_csv_header(c.bytes, header, c.rule, first_line), c.check);
        EXPECT_EQ(first_line, c.first_line);
    }
}
