// JSON text for scripts and agents: one document written front to back, with the commas
// placed by the writer. Strings are bytes as the system gave them (process names, cgroup
// paths); what comes out is always valid UTF-8 and valid JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Appends bytes as a JSON string, quotes included. Well-formed UTF-8 passes through; control
// characters (C0, DEL and the C1 range) are escaped, as \n, \t, ... where JSON has a short
// form and \u00XX otherwise; '"' and '\' are escaped; each byte that is not part of a
// well-formed UTF-8 sequence becomes U+FFFD.
void append_json_string(std::string& out, std::string_view bytes);

// Containers are opened and closed in order; inside an object each value follows its key.
// The document is one line, so that appended runs form a file of JSON lines.
struct JsonWriter {
    std::string out;

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);
    void string(std::string_view bytes);
    void number(long long value);
    // six significant digits; a value that is not finite, which JSON cannot hold, is null
    void real(double value);
    void boolean(bool value);
    void null();

    // key followed by its value
    void member(std::string_view name, long long value);
    void member(std::string_view name, std::string_view value);
    void member_bool(std::string_view name, bool value);
    // null when value is negative: the "not known" of the numbers this program reads
    void member_or_null(std::string_view name, long long value);

  private:
    std::vector<bool> empty_;  // per open container: nothing in it yet
    bool after_key_ = false;
    void before_value();
};
