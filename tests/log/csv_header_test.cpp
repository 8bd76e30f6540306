#include <gtest/gtest.h>

#include "log/csv_header.h"

TEST(CsvHeader, FirstLineDecidesAsFgetsWouldReadIt) {
    const std::string header = "timestamp,app,event,a";
    const struct {
        std::string bytes;
        CsvHeader check;
        std::string first_line;
    } cases[] = {
        {"", CsvHeader::missing, ""},
        {header, CsvHeader::same, header},  // no newline at all
        {header + "\n1,2,3,4\n", CsvHeader::same, header},
        {header + "\r\n", CsvHeader::same, header},
        {header + "\r\r\n", CsvHeader::same, header},
        {header + ",b\n", CsvHeader::different, header + ",b"},
        {header + "\rjunk\n", CsvHeader::different, header + "\rjunk"},
        {"\n" + header + "\n", CsvHeader::different, ""},
        {std::string("timestamp\0,app", 14), CsvHeader::different, "timestamp"},
        {std::string(5000, 'h'), CsvHeader::different, std::string(4095, 'h')},
    };
    for (const auto& c : cases) {
        std::string first_line = "stale";
        EXPECT_EQ(check_csv_header(c.bytes, header, first_line), c.check) << c.bytes;
        EXPECT_EQ(first_line, c.first_line) << c.bytes;
    }
}
