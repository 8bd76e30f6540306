/*
 * Builds JSON front to back in one growing string, escaping text and placing commas on the way.
 * Keys and values pass through before_value, which works from two pieces of state: a stack with
 * one flag per open container, and the mark that a key was just written. Nesting is not checked,
 * so callers must pair each begin with its end and follow each key with exactly one value.
 */
#include "swap/render/json_writer.h"

#include <cmath>
#include <cstdio>

#include "sys/display_text.h"

static void append_control_escape(std::string& out, unsigned char c) {
    switch (c) {
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", c);
    out += escape;
}

void append_json_string(std::string& out, std::string_view bytes) {
    out += '"';
    for (std::size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F) {
                append_control_escape(out, c);
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::size_t length = utf8_sequence_length(bytes, i);
        // Only the one bad byte is skipped, so reading resumes right behind it and a valid
        // character there survives.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        // C1 controls are legal in a JSON string, but a document shown on a terminal would
        // have them acted on.
        unsigned char next = static_cast<unsigned char>(bytes[i + 1]);
        if (length == 2 && c == 0xC2 && next <= 0x9F)
            append_control_escape(out, next);
        else
            out.append(bytes.substr(i, length));
        i += length;
    }
    out += '"';
}

void JsonWriter::before_value() {
    // A value right after its key takes no comma, since the key already placed the one for the
    // pair.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // With no container open this is the document's outermost value, which has nothing to be
    // separated from.
    if (empty_.empty()) return;
    if (!empty_.back()) out += ',';
    empty_.back() = false;
}

void JsonWriter::begin_object() {
    before_value();
    out += '{';
    empty_.push_back(true);
}

void JsonWriter::end_object() {
    out += '}';
    empty_.pop_back();
}

void JsonWriter::begin_array() {
    before_value();
    out += '[';
    empty_.push_back(true);
}

void JsonWriter::end_array() {
    out += ']';
    empty_.pop_back();
}

void JsonWriter::key(std::string_view name) {
    before_value();
    append_json_string(out, name);
    out += ':';
    after_key_ = true;
}

void JsonWriter::string(std::string_view bytes) {
    before_value();
    append_json_string(out, bytes);
}

void JsonWriter::number(long long value) {
    before_value();
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    out += text;
}

void JsonWriter::real(double value) {
    // Tested before before_value, because null() calls it too and a second call could add a stray
    // comma.
    if (!std::isfinite(value)) return null();
    before_value();
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    out += text;
}

void JsonWriter::boolean(bool value) {
    before_value();
    out += value ? "true" : "false";
}

void JsonWriter::null() {
    before_value();
    out += "null";
}

void JsonWriter::member(std::string_view name, long long value) {
    key(name);
    number(value);
}

void JsonWriter::member(std::string_view name, std::string_view value) {
    key(name);
    string(value);
}

// Not an overload of member: a string literal converts to bool more readily than to string_view,
// so such calls would pick the bool version.
void JsonWriter::member_bool(std::string_view name, bool value) {
    key(name);
    boolean(value);
}

void JsonWriter::member_or_null(std::string_view name, long long value) {
    key(name);
    if (value < 0)
        null();
    else
        number(value);
}
