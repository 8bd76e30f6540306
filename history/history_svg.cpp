/*
 * Draws a HistoryView as one SVG string, built front to back by appending. The top of the kB axis
 * is worked out first from the host's and the rows' peaks, and the grid and the lines all take
 * their y from it through chart_y, so that they agree. Later elements paint over earlier ones,
 * which fixes the order: background, title, grid, host line, row lines, legend. Row labels pass
 * through xml_text on their way in.
 */
#include "history/history_svg.h"

#include <algorithm>

#include "history/when_text.h"
#include "sys/line_format.h"

namespace {

std::string hex(ChartRgb c) { return format_line("#%02x%02x%02x", c.r, c.g, c.b); }

// Text content with the five characters XML reserves escaped; bytes that are not UTF-8 or
// are control characters become '?', so the document stays well-formed whatever a name holds.
std::string xml_text(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The high bits of the lead byte give the length of the UTF-8 sequence: 0xC3 >> 5 is 6, so
        // two bytes. A stray continuation byte such as 0x80 matches no case and gets 0.
        std::size_t length = c < 0x80         ? 1
                             : (c >> 5) == 6  ? 2
                             : (c >> 4) == 14 ? 3
                             : (c >> 3) == 30 ? 4
                                              : 0;
        // The size test comes first so that the loop below stays inside the string when its end
        // cuts a sequence off.
        bool whole = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (!whole || c < 0x20 || c == 0x7f) {
            // Only this one byte is replaced and the scan goes on at the next, so 0xC3 followed by
            // A gives ?A. Tabs and newlines become ? too.
            out += '?';
        } else if (length > 1) {
            out.append(bytes, i, length);
            // The loop's own ++i steps over the last byte of the sequence.
            i += length - 1;
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One polyline through the slots that have samples: a slot without one is only time between
// two samples. A line of one point is a dot, so that it shows.
void append_line(std::string& out, const std::vector<long>& slots, long long top, ChartRgb color,
                 int width) {
    std::string points;
    int count = 0;
    double x = 0, y = 0;
    for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
        // A negative slot has no sample; 0 is a real reading and is drawn on the bottom line.
        if (slots[i] < 0) continue;
        x = chart_x(i);
        y = chart_y(slots[i], top);
        append_format(points, "%s%.1f,%.1f", count++ ? " " : "", x, y);
    }
    // x and y still hold the last point, which for a count of 1 is the only one. width serves as
    // the radius here, so the dot is twice as wide as the line would be.
    if (count == 1)
        append_format(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%d\" fill=\"%s\"/>\n", x, y, width,
                      hex(color).c_str());
    else if (count > 1)
        append_format(out,
                      "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"%d\" "
                      "stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"%s\"/>\n",
                      hex(color).c_str(), width, points.c_str());
}

// Returns raw bytes, so the caller has to escape the label before it goes into the document.
std::string row_label(const HistoryRow& row, GroupKey by) {
    if (by != GroupKey::process) return row.key.empty() ? "?" : row.key;
    return format_line("%d ", row.pid) + row.name;
}

void append_axes(std::string& out, const HistoryView& view, long long top,
                 const ChartColors& colors) {
    const std::string grid = hex(colors.grid);
    for (int i = 0; i <= 4; ++i) {
        // The division drops the fraction, and y is taken from the rounded kB so that each line
        // sits at the value its label states: a top of 5 gives 0, 1, 2, 3 and 5, at y 480, 392,
        // 304, 216 and 40.
        const long long kb = top * i / 4;
        const double y = chart_y(static_cast<long>(kb), top);
        append_format(out,
                      "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"%s\" "
                      "stroke-width=\"1\"/>\n<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%lld "
                      "kB</text>\n",
                      chart_left, y, chart_right, y, grid.c_str(), chart_left - 8, y + 4, kb);
    }
    for (int i = 0; i <= 4; ++i) {
        const std::time_t at = view.since + (view.until - view.since) * i / 4;
        // Dividing by 4.0 keeps the half pixels: 90, 252.5, 415, 577.5, 740.
        const double x = chart_left + (chart_right - chart_left) * i / 4.0;
        append_format(out,
                      "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"%s\" "
                      "stroke-width=\"1\"/>\n<text x=\"%.1f\" y=\"%d\" "
                      "text-anchor=\"middle\">%s</text>\n",
                      x, chart_top, x, chart_bottom, grid.c_str(), x, chart_bottom + 20,
                      format_when(at).c_str());
    }
}

}  // namespace

long long chart_kb_top(const HistoryView& view) {
    long long most = view.host_known ? view.host_max_kb : 0;
    for (const HistoryRow& row : view.rows) most = std::max<long long>(most, row.peak_kb);
    // Tries 1, 2, 5, 10, 20, 50 and so on and takes the first that reaches most: 1200 passes over
    // 1000 and gives 2000. An empty view gives 1, so chart_y has no zero divisor. The bound of 1
    // << 60 ends the search at 2e18 at the latest, before step can overflow and small enough for
    // top * 4 in append_axes.
    for (long long step = 1;; step *= 10)
        for (long long m : {1, 2, 5})
            if (step * m >= most || step * m > (1LL << 60)) return std::max(1LL, step * m);
}

double chart_x(int slot) {
    // The half slot centres the point, so the first and last points lie just inside the plot's
    // edges, where the axis puts since and until.
    return chart_left + (slot + 0.5) * (chart_right - chart_left) / history_slots;
}

double chart_y(long kb, long long top) {
    // SVG's y grows downwards, so the kB are subtracted from the bottom: half of top lands at 480
    // - 220 = 260.
    return chart_bottom - static_cast<double>(kb) * (chart_bottom - chart_top) / top;
}

std::string render_history_svg(const HistoryView& view, const ChartColors& colors) {
    const long long top = chart_kb_top(view);
    std::string out = format_line(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
        "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"13\" fill=\"%s\">\n"
        "<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
        chart_width, chart_height, chart_width, chart_height, hex(colors.text).c_str(), chart_width,
        chart_height, hex(colors.background).c_str());
    append_format(out, "<text x=\"%d\" y=\"24\" font-size=\"15\">swap history %s to %s</text>\n",
                  chart_left, format_when(view.since).c_str(), format_when(view.until).c_str());
    append_axes(out, view, top, colors);
    if (view.host_known) append_line(out, view.host_slots, top, colors.host, 2);
    // The colours repeat from the ninth row on; the legend below picks them with the same i % 8,
    // and the two must stay alike.
    for (std::size_t i = 0; i < view.rows.size(); ++i)
        append_line(out, view.rows[i].slots, top, colors.lines[i % 8], 3);
    // the legend
    int y = chart_top + 10;
    if (view.host_known) {
        append_format(out,
                      "<rect x=\"%d\" y=\"%d\" width=\"16\" height=\"4\" fill=\"%s\"/>\n"
                      "<text x=\"%d\" y=\"%d\">host swap used</text>\n",
                      chart_right + 16, y - 2, hex(colors.host).c_str(), chart_right + 38, y + 4);
        y += 22;
    }
    // The label is cut to 24 bytes before it is escaped, since a cut afterwards could split an
    // entity and break the document. A character split by the cut shows as ?.
    for (std::size_t i = 0; i < view.rows.size(); ++i, y += 22)
        append_format(out,
                      "<rect x=\"%d\" y=\"%d\" width=\"16\" height=\"4\" fill=\"%s\"/>\n"
                      "<text x=\"%d\" y=\"%d\">%s</text>\n",
                      chart_right + 16, y - 2, hex(colors.lines[i % 8]).c_str(), chart_right + 38,
                      y + 4, xml_text(row_label(view.rows[i], view.by).substr(0, 24)).c_str());
    out += "</svg>\n";
    return out;
}
