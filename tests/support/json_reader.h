// A strict JSON reader for checking what the program writes: RFC 8259 and nothing more (no
// trailing commas, no leading zeros, no raw control characters, no invalid UTF-8, no lone
// surrogates), plus no repeated member names. Header-only, so the fuzz harnesses can use it
// without the test libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One node of the parsed tree: kind tells which of the other fields counts, and the rest keep
// their defaults. A number stays as text, so its exact spelling can be checked.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a number as written, a string decoded to UTF-8
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;  // in document order

    // The member called name, or null when there is none or this is not an object.
    const JsonValue* get(std::string_view name) const {
        for (const auto& member : members)
            if (member.first == name) return &member.second;
        return nullptr;
    }
    bool is_null() const { return kind == Kind::Null; }
    // strtoll stops at the first character that cannot belong to an integer, so both 1.5 and 1e3
    // give 1, and a number out of range comes back as the nearest limit of long long. Ask
    // is_integer() first.
    long long integer() const { return std::strtoll(text.c_str(), nullptr, 10); }
    bool is_integer() const {
        return kind == Kind::Number && text.find_first_of(".eE") == std::string::npos;
    }
};

namespace json_reader_detail {

// Code point of the UTF-8 sequence at text[i] and its length, or length 0 when the bytes
// there are not a well-formed sequence (decoded here by the bits, not by lead-byte tables).
inline std::size_t decode_utf8(std::string_view text, std::size_t i, uint32_t& code) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the length: 110 means 2, 1110 means 3, 11110 means 4. A
    // continuation byte such as 0x80 fits none of them and gives 0.
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
    if (length == 0 || i + length > text.size()) return 0;
    // The mask keeps the lead's payload bits. For E2 96 B2 the length is 3, the mask 0x0F and the
    // first part 2; the loop then adds six bits per byte, giving 0x96 and at last 0x25B2.
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((c >> 6) != 2) return 0;
        code = (code << 6) | (c & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. Anything below it is an
    // overlong form, such as C0 80 for 0, and is refused.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Does not check code itself: string() passes no surrogates, and the largest pair it can combine
// is 0x10FFFF.
inline void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A recursive descent over in: value() skips blanks and lets one_value() choose by the first
// character, and array() and object() come back to value() for their children. Except in take()
// and digits(), which only probe, a false return means that error is set and the parse is over.
struct Reader {
    std::string_view in;
    std::size_t pos = 0;
    std::string error;
    int depth = 0;

    // Only the first message is kept, so an outer method that also fails cannot hide the more
    // exact inner cause.
    bool fail(const char* what) {
        if (error.empty()) error = std::string(what) + " at byte " + std::to_string(pos);
        return false;
    }
    void blanks() {
        while (pos < in.size() &&
               (in[pos] == ' ' || in[pos] == '\t' || in[pos] == '\n' || in[pos] == '\r'))
            ++pos;
    }
    bool take(char c) {
        if (pos < in.size() && in[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Looks only at the length of w: for truex it accepts true, and the leftover x is refused by
    // whoever reads on.
    bool word(std::string_view w) {
        if (in.substr(pos, w.size()) != w) return fail("unknown word");
        pos += w.size();
        return true;
    }
    bool hex4(uint32_t& code) {
        if (pos + 4 > in.size()) return fail("short \\u escape");
        code = 0;
        for (int k = 0; k < 4; ++k) {
            char c = in[pos++];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return fail("bad hex digit");
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }
    bool string(std::string& out) {
        if (!take('"')) return fail("string expected");
        while (true) {
            if (pos >= in.size()) return fail("unterminated string");
            unsigned char c = static_cast<unsigned char>(in[pos]);
            if (c == '"') {
                ++pos;
                return true;
            }
            if (c < 0x20) return fail("raw control character in string");
            if (c != '\\') {
                // The code point itself is not used; decoding only checks the bytes, which are
                // then copied as they stand.
                uint32_t code = 0;
                std::size_t length = decode_utf8(in, pos, code);
                if (length == 0) return fail("invalid UTF-8 in string");
                out.append(in.substr(pos, length));
                pos += length;
                continue;
            }
            ++pos;
            if (pos >= in.size()) return fail("unterminated escape");
            char e = in[pos++];
            // The two strings run in parallel: the letter's index in the first picks the character
            // in the second, so n at index 5 gives a line feed.
            static const std::string_view simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
            std::size_t k = simple.find(e);
            if (k != std::string_view::npos) {
                out += meaning[k];
                continue;
            }
            if (e != 'u') return fail("unknown escape");
            uint32_t code = 0;
            if (!hex4(code)) return false;
            if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone low surrogate");
            if (code >= 0xD800 && code <= 0xDBFF) {
                uint32_t low = 0;
                // When hex4() has already set an error, fail() keeps that one rather than the
                // surrogate message.
                if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return fail("lone high surrogate");
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(out, code);
        }
    }
    bool digits() {
        std::size_t start = pos;
        while (pos < in.size() && in[pos] >= '0' && in[pos] <= '9') ++pos;
        return pos > start;
    }
    bool number(std::string& out) {
        std::size_t start = pos;
        take('-');
        // A zero in front must stand alone, so 0 and 0.5 pass while 01 fails; any other integer
        // part is a plain run of digits.
        if (take('0')) {
            if (pos < in.size() && in[pos] >= '0' && in[pos] <= '9') return fail("leading zero");
        } else if (!digits()) {
            return fail("digits expected");
        }
        if (take('.') && !digits()) return fail("fraction digits expected");
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (!digits()) return fail("exponent digits expected");
        }
        out.assign(in.substr(start, pos - start));
        return true;
    }
    bool value(JsonValue& v) {
        // Bounds the recursion, so that deeply nested input ends in an error and not in a stack
        // overflow. 256 levels pass and the next one fails; depth is not lowered on that path, as
        // the parse ends there.
        if (++depth > 256) return fail("nested too deeply");
        blanks();
        bool ok = pos < in.size() ? one_value(v) : fail("value expected");
        --depth;
        // Blanks after the value are skipped here, so callers can look straight for a comma, a
        // closing bracket or the end of the text.
        blanks();
        return ok;
    }
    bool one_value(JsonValue& v) {
        char c = in[pos];
        if (c == '{') return object(v);
        if (c == '[') return array(v);
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            return string(v.text);
        }
        if (c == 't' || c == 'f') {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = c == 't';
            return word(v.boolean ? "true" : "false");
        }
        // kind is already Null, since each node is handed in freshly made.
        if (c == 'n') return word("null");
        v.kind = JsonValue::Kind::Number;
        return number(v.text);
    }
    bool array(JsonValue& v) {
        v.kind = JsonValue::Kind::Array;
        ++pos;
        blanks();
        // The empty array is settled before the loop, because after a comma a value is required:
        // [1,] fails inside value().
        if (take(']')) return true;
        do {
            v.items.emplace_back();
            if (!value(v.items.back())) return false;
        } while (take(','));
        return take(']') || fail("',' or ']' expected");
    }
    bool object(JsonValue& v) {
        v.kind = JsonValue::Kind::Object;
        ++pos;
        blanks();
        if (take('}')) return true;
        do {
            blanks();
            std::string name;
            if (!string(name)) return false;
            if (v.get(name)) return fail("repeated member name");
            blanks();
            if (!take(':')) return fail("':' expected");
            v.members.emplace_back(std::move(name), JsonValue());
            if (!value(v.members.back().second)) return false;
        } while (take(','));
        return take('}') || fail("',' or '}' expected");
    }
};

}  // namespace json_reader_detail

// Reads text as exactly one JSON value, with blanks around it allowed. False with error set
// (what was wrong and at which byte) otherwise.
inline bool parse_json(std::string_view text, JsonValue& value, std::string& error) {
    json_reader_detail::Reader reader;
    reader.in = text;
    // Must start empty, as strings, items and members are appended. After a failure value holds
    // whatever was read up to then.
    value = JsonValue();
    if (!reader.value(value)) {
        error = reader.error;
        return false;
    }
    // value() has already passed the blanks at the end, so whatever is left is extra text, such as
    // the second number in "1 2".
    if (reader.pos != text.size()) {
        error = "text after the value at byte " + std::to_string(reader.pos);
        return false;
    }
    return true;
}

// Is text well-formed UTF-8 throughout?
inline bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        std::size_t length = json_reader_detail::decode_utf8(text, i, code);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// text with each byte that does not belong to a well-formed UTF-8 sequence replaced by U+FFFD.
inline std::string replace_invalid_utf8(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        std::size_t length = json_reader_detail::decode_utf8(text, i, code);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Moves on by one byte only, so what follows a broken sequence gets its own chance: E2
            // 96 41 becomes two replacement characters and then A.
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}
