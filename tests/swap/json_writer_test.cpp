/*
 * Checks JSON output from both sides: the exact text written, and whether a separate parser
 * accepts it. The string test takes awkward byte sequences through the escaper, compares the
 * result with the expected literal, then parses it and compares the decoded text with the input
 * after its invalid UTF-8 is replaced. The writer test builds one nested document by paired begin
 * and end calls and reads the accumulated text straight from the writer.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "swap/render/json_writer.h"
#include "tests/support/json_reader.h"

// Names are bytes: what a JSON reader must get from each, and the escapes that keep the
// document one valid UTF-8 line that a terminal shows without acting on anything.
TEST(JsonString, NamesComeOutAsValidJsonAndUtf8) {
    // U+FFFD in UTF-8. Each byte of a malformed sequence gets its own, so the cut-off \xF0\x9F\x90
    // yields three, while in \xC3( the parenthesis survives.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        // A std::string, since one name starts with a NUL that would end a C string at once; its
        // length, 8, is given explicitly.
        std::string bytes, written;
    } cases[] = {
        {"", R"("")"},
        {"postgres: writer", R"("postgres: writer")"},
        {"a\"b\\c/d", R"("a\"b\\c/d")"},
        {"line\nbreak\ttab\rret\bback\fform", R"("line\nbreak\ttab\rret\bback\fform")"},
        {std::string("\0\x01\x1b[31m\x1f", 8), R"("\u0000\u0001\u001b[31m\u001f")"},
        {"del\x7f", R"("del\u007f")"},
        {"c1 \xC2\x80\xC2\x9B\xC2\x9F kept \xC2\xA0", "\"c1 \\u0080\\u009b\\u009f kept \xC2\xA0\""},
        {"raw c1 \x80\x9b", "\"raw c1 " + fffd + fffd + "\""},
        {"\xE2\x96\xB2 \xE6\x97\xA5\xF0\x9F\x90\xA7",
         "\"\xE2\x96\xB2 \xE6\x97\xA5\xF0\x9F\x90\xA7\""},
        {"cut \xE2\x96", "\"cut " + fffd + fffd + "\""},
        {"\xF0\x9F\x90", "\"" + fffd + fffd + fffd + "\""},
        {"overlong \xC0\xAF \xE0\x80\xAF",
         "\"overlong " + fffd + fffd + " " + fffd + fffd + fffd + "\""},
        {"surrogate \xED\xA0\x80", "\"surrogate " + fffd + fffd + fffd + "\""},
        {"beyond \xF4\x90\x80\x80 \xF5\xFF",
         "\"beyond " + fffd + fffd + fffd + fffd + " " + fffd + fffd + "\""},
        {"\xC3(\xC3\xA9", "\"" + fffd + "(\xC3\xA9\""},
    };
    for (const Case& c : cases) {
        std::string out;
        append_json_string(out, c.bytes);
        EXPECT_EQ(out, c.written) << c.bytes;
        JsonValue read;
        std::string error;
        ASSERT_TRUE(parse_json(out, read, error)) << error << ": " << out;
        EXPECT_EQ(read.text, replace_invalid_utf8(c.bytes));
    }
}

TEST(JsonWriter, CommasFollowTheNesting) {
    JsonWriter json;
    json.begin_object();
    json.member("version", 1);
    json.member("view", "process");
    json.member_bool("trend", true);
    // Only the negative value becomes null; the 0 after it must stay a number.
    json.member_or_null("previous_kb", -1);
    json.member_or_null("zero", 0);
    // The magnitude of LLONG_MIN does not fit a long long, so negating it before printing would
    // overflow.
    json.member("min", LLONG_MIN);
    json.member("max", LLONG_MAX);
    json.key("empty");
    json.begin_array();
    json.end_array();
    json.key("rows");
    json.begin_array();
    // Two rounds, so that the second object needs a comma before it but none before its first key.
    for (int pid : {1, 2}) {
        json.begin_object();
        json.member("pid", pid);
        json.key("devices");
        json.begin_array();
        json.string("a");
        json.null();
        json.boolean(false);
        json.begin_object();
        json.end_object();
        json.end_array();
        json.end_object();
    }
    json.end_array();
    json.end_object();
    EXPECT_EQ(
        json.out,
        R"({"version":1,"view":"process","trend":true,"previous_kb":null,"zero":0,)"
        R"("min":-9223372036854775808,"max":9223372036854775807,"empty":[],"rows":[)"
        R"({"pid":1,"devices":["a",null,false,{}]},{"pid":2,"devices":["a",null,false,{}]}]})");
    JsonValue read;
    std::string error;
    EXPECT_TRUE(parse_json(json.out, read, error)) << error;
}
