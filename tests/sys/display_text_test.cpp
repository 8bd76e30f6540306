// The cut of display_text; what each face keeps is tested with the face.
#include <gtest/gtest.h>

#include "sys/display_text.h"

namespace {

TEST(DisplayText, CutsAtTheByteBoundAndOnlyWholeCharactersWhenAsked) {
    struct Case {
        std::string in;
        std::size_t max_bytes;
        bool whole_characters;
        std::string out;
    };
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    const std::vector<Case> cases = {
        {"abcdef", 4, false, "abcd"},
        {"abcdef", 4, true, "abcd"},
        {"ab" + euro, 5, true, "ab" + euro},
        {"ab" + euro + "x", 5, true, "ab" + euro},
        {"ab" + euro, 4, true, "ab"},  // the euro sign would be split: left out whole
        {"ab" + euro, 3, true, "ab"},
        {"ab" + euro, 4, false, "ab??"},  // half a character is not UTF-8
        {"a\xC3\xA9", 2, true, "a"},
        {"\xF0\x9F\x98\x80", 3, true, ""},
        {"a\xE2\x82z", 3, true, "a??"},  // no character to keep whole: cut where asked
        {"a\x01\x02", 2, true, "a?"},
    };
    for (const Case& c : cases) {
        DisplayTextRules rules;
        rules.max_bytes = c.max_bytes;
        rules.whole_characters = c.whole_characters;
        EXPECT_EQ(display_text(c.in, rules), c.out)
            << testing::PrintToString(c.in) << " " << c.max_bytes;
    }
}

}  // namespace
