/*
 * Turns the text of the kernel's swap, pressure and zram files into figures. The helpers at the
 * top cut out a field and check it strictly; the parsers apply them line by line or field by
 * field. Those that return a struct or list pass over lines that do not fit, while those that
 * return bool write their result only on success. No state is kept between calls.
 */
#include "swap/read/host_swap_files.h"

#include <climits>

#include "sys/decimal.h"
#include "sys/figure_line.h"
#include "sys/text_lines.h"

namespace {

// The next run of non-blank bytes from pos on, moving pos past it; empty at the end.
std::string_view next_field(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && is_c_space(line[pos])) ++pos;
    std::size_t begin = pos;
    while (pos < line.size() && !is_c_space(line[pos])) ++pos;
    // At the end of the line begin equals size, which substr accepts and answers with an empty
    // view.
    return line.substr(begin, pos - begin);
}

// A field that is one decimal number and nothing else.
bool whole_decimal(std::string_view field, long& value) {
    std::size_t pos = 0;
    // The scan must end exactly at the end of the field, so "12kB" is refused although it begins
    // with a number. value may already be changed by then, so callers pass a local or a record
    // they drop on failure.
    return !field.empty() && !is_c_space(field[0]) && scan_decimal_long(field, pos, value) &&
           pos == field.size();
}

bool whole_count(std::string_view field, long& value) {
    return whole_decimal(field, value) && value >= 0;
}

// digits[.digits] as hundredths, saturating; false for anything else.
bool hundredths(std::string_view text, long& value) {
    std::size_t i = 0;
    long whole = 0;
    bool saturated = false;
    // After an overflow whole holds a wrapped value, so the flag alone counts from there on. The
    // loop still passes over the remaining digits, so that the text after them is checked as
    // usual.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        saturated = saturated || __builtin_mul_overflow(whole, 10L, &whole) ||
                    __builtin_add_overflow(whole, long{text[i] - '0'}, &whole);
    if (i == 0) return false;
    long fraction = 0;
    if (i < text.size()) {
        if (text[i++] != '.' || i == text.size()) return false;
        // Digits past the second are checked but not added. "12.345" gives whole 12 and fraction
        // 30 + 4 = 34, so the result is 1234; "0.5" gives 50.
        for (int place = 0; i < text.size(); ++i, ++place) {
            if (text[i] < '0' || text[i] > '9') return false;
            if (place < 2) fraction += (text[i] - '0') * (place == 0 ? 10 : 1);
        }
    }
    saturated = saturated || __builtin_mul_overflow(whole, 100L, &whole) ||
                __builtin_add_overflow(whole, fraction, &whole);
    value = saturated ? LONG_MAX : whole;
    return true;
}

}  // namespace

MeminfoSwap parse_meminfo_swap(std::string_view text) {
    MeminfoSwap info;
    const struct {
        std::string_view key;
        MeminfoFigure MeminfoSwap::*figure;
    } keys[] = {{"SwapTotal", &MeminfoSwap::swap_total},
                {"SwapFree", &MeminfoSwap::swap_free},
                {"SwapCached", &MeminfoSwap::swap_cached},
                {"Zswap", &MeminfoSwap::zswap},
                {"Zswapped", &MeminfoSwap::zswapped}};
    for_each_line(text, [&](std::string_view line) {
        std::string_view key;
        long kb = 0;
        // Returning true moves on to the next line, so a line that does not parse costs only
        // itself.
        if (!split_figure_line(line, key, kb) || kb < 0) return true;
        for (const auto& k : keys)
            if (key == k.key) info.*k.figure = {true, kb};
        return true;
    });
    return info;
}

std::vector<SwapDevice> parse_swaps(std::string_view text) {
    std::vector<SwapDevice> devices;
    for_each_line(text, [&](std::string_view line) {
        std::size_t pos = 0;
        // The sixth slot is there to catch lines that are too long: exactly five fields means the
        // fifth is filled and the sixth is empty. A heading with five words still fails, since its
        // third word is no number.
        std::string_view fields[6];
        for (std::string_view& f : fields) f = next_field(line, pos);
        SwapDevice d;
        long priority = 0;
        // The priority is read as a long and checked against the range of int here, which keeps
        // the cast below from changing it.
        if (fields[4].empty() || !fields[5].empty() || !whole_count(fields[2], d.size_kb) ||
            !whole_count(fields[3], d.used_kb) || !whole_decimal(fields[4], priority) ||
            priority < INT_MIN || priority > INT_MAX)
            return true;
        d.path = std::string(fields[0]);
        d.type = std::string(fields[1]);
        d.priority = static_cast<int>(priority);
        devices.push_back(std::move(d));
        return true;
    });
    return devices;
}

MemoryPressure parse_memory_pressure(std::string_view text) {
    MemoryPressure pressure;
    for_each_line(text, [&](std::string_view line) {
        std::size_t pos = 0;
        std::string_view kind = next_field(line, pos);
        PressureLine* target = kind == "some"   ? &pressure.some
                               : kind == "full" ? &pressure.full
                                                : nullptr;
        if (!target) return true;
        // The line is gathered in a fresh record and copied over the target only when complete, so
        // a broken later line does not spoil an earlier good one.
        PressureLine read;
        bool avg10 = false, avg300 = false;
        for (std::string_view f = next_field(line, pos); !f.empty(); f = next_field(line, pos)) {
            // Fields with other keys, such as avg60=, match no branch and are ignored. A total=
            // that does not parse only leaves total_present unset; the averages still count.
            if (f.substr(0, 6) == "avg10=")
                avg10 = hundredths(f.substr(6), read.avg10_hundredths);
            else if (f.substr(0, 7) == "avg300=")
                avg300 = hundredths(f.substr(7), read.avg300_hundredths);
            else if (f.substr(0, 6) == "total=")
                read.total_present = parse_digits(f.substr(6), ULLONG_MAX, read.total_us);
        }
        if (!avg10 || !avg300) return true;
        read.present = true;
        *target = read;
        return true;
    });
    return pressure;
}

bool parse_mm_stat(std::string_view text, ZramStat& stat) {
    std::size_t pos = 0;
    // Both numbers go into locals first, so stat is untouched when the second is missing or
    // malformed.
    long original = 0, compressed = 0;
    if (!whole_count(next_field(text, pos), original) ||
        !whole_count(next_field(text, pos), compressed))
        return false;
    // Division rounds down: 4095 bytes become 3 kB.
    stat.original_kb = original / 1024;
    stat.compressed_kb = compressed / 1024;
    return true;
}

namespace {

// text without the blanks (and newline) at its end.
std::string_view trimmed_end(std::string_view text) {
    while (!text.empty() && is_c_space(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool parse_zswap_enabled(std::string_view text, bool& on) {
    // Only the end is trimmed, so a blank before the letter makes the text unknown and leaves on
    // as it was.
    std::string_view value = trimmed_end(text);
    if (value == "Y" || value == "1") {
        on = true;
        return true;
    }
    if (value == "N" || value == "0") {
        on = false;
        return true;
    }
    return false;
}

bool parse_zram_disksize(std::string_view text, long& bytes) {
    long value = 0;
    // whole_count refuses a leading blank, an empty text and a negative number.
    if (!whole_count(trimmed_end(text), value)) return false;
    bytes = value;
    return true;
}

VmstatSwaps parse_vmstat_swaps(std::string_view text) {
    VmstatSwaps swaps;
    // Each counter has its own flag, so a counter that reads 0 is told apart from one that is not
    // there.
    bool in = false, out = false;
    read_counter_lines(text, {{"pswpin", &swaps.pswpin, &in}, {"pswpout", &swaps.pswpout, &out}});
    swaps.present = in && out;
    return swaps;
}
