// The JSON writer against a strict reader: whatever bytes the names and strings hold and
// whatever numbers and nesting come, the document is valid UTF-8 and valid JSON with no
// raw control character in it, and it reads back as what was written: strings that were
// valid UTF-8 unchanged, others with each stray byte as U+FFFD.
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "swap/render/json_writer.h"
#include "tests/support/json_reader.h"

namespace {

constexpr int max_depth = 32;

long long number_from(FuzzInput& in) {
    unsigned long long bits = 0;
    for (int k = 0; k < 8; ++k) bits = (bits << 8) | in.byte();
    long long value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

JsonValue expected_string(const std::string& bytes) {
    JsonValue v;
    v.kind = JsonValue::Kind::String;
    v.text = replace_invalid_utf8(bytes);
    if (is_valid_utf8(bytes)) FUZZ_CHECK(v.text == bytes);
    return v;
}

JsonValue expected_number(long long value) {
    JsonValue v;
    v.kind = JsonValue::Kind::Number;
    v.text = std::to_string(value);
    return v;
}

bool same(const JsonValue& a, const JsonValue& b) {
    if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text) return false;
    if (a.items.size() != b.items.size() || a.members.size() != b.members.size()) return false;
    for (size_t i = 0; i < a.items.size(); ++i)
        if (!same(a.items[i], b.items[i])) return false;
    for (size_t i = 0; i < a.members.size(); ++i)
        if (a.members[i].first != b.members[i].first ||
            !same(a.members[i].second, b.members[i].second))
            return false;
    return true;
}

// Writes the contents of one open container from the input and mirrors them in expected,
// until a closing choice or the end of the input.
void fill(FuzzInput& in, JsonWriter& json, JsonValue& expected, int depth) {
    const bool object = expected.kind == JsonValue::Kind::Object;
    while (!in.empty()) {
        uint8_t choice = in.byte() % 8;
        if (choice == 7) return;
        std::string name;
        if (object) {
            name = in.until_nul();
            // The writer leaves names to its callers; a document with a name twice is theirs.
            if (expected.get(replace_invalid_utf8(name))) continue;
        }
        JsonValue v;
        switch (choice) {
        case 0: {
            std::string bytes = in.until_nul();
            object ? json.member(name, bytes) : json.string(bytes);
            v = expected_string(bytes);
            break;
        }
        case 1: {
            long long value = number_from(in);
            object ? json.member(name, value) : json.number(value);
            v = expected_number(value);
            break;
        }
        case 2: {
            long long value = number_from(in);
            if (object) {
                json.member_or_null(name, value);
            } else if (value < 0) {
                json.null();
            } else {
                json.number(value);
            }
            if (value >= 0) v = expected_number(value);
            break;
        }
        case 3:
            v.kind = JsonValue::Kind::Bool;
            v.boolean = in.byte() & 1;
            object ? json.member_bool(name, v.boolean) : json.boolean(v.boolean);
            break;
        case 4:
            if (object) json.key(name);
            json.null();
            break;
        default:
            if (object) json.key(name);
            if (depth >= max_depth) {
                json.null();
                break;
            }
            v.kind = choice == 5 ? JsonValue::Kind::Object : JsonValue::Kind::Array;
            choice == 5 ? json.begin_object() : json.begin_array();
            fill(in, json, v, depth + 1);
            choice == 5 ? json.end_object() : json.end_array();
        }
        if (object)
            expected.members.emplace_back(replace_invalid_utf8(name), v);
        else
            expected.items.push_back(v);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    JsonWriter json;
    JsonValue expected;
    expected.kind = JsonValue::Kind::Object;
    json.begin_object();
    fill(in, json, expected, 1);
    json.end_object();
    // Only fill's loop ends a container early; the rest of the input is one more string.
    std::string tail = in.rest();
    std::string alone;
    append_json_string(alone, tail);

    for (const std::string* text : {&json.out, &alone}) {
        FUZZ_CHECK(is_valid_utf8(*text));
        for (size_t i = 0; i < text->size(); ++i) {
            unsigned char c = static_cast<unsigned char>((*text)[i]);
            FUZZ_CHECK(c >= 0x20 && c != 0x7F);
            FUZZ_CHECK(!(c == 0xC2 && i + 1 < text->size() &&
                         static_cast<unsigned char>((*text)[i + 1]) <= 0x9F));
        }
    }
    JsonValue read;
    std::string error;
    if (!parse_json(json.out, read, error)) {
        std::fprintf(stderr, "%s\n%s\n", error.c_str(), json.out.c_str());
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(same(read, expected));
    FUZZ_CHECK(parse_json(alone, read, error));
    FUZZ_CHECK(same(read, expected_string(tail)));
    return 0;
}
