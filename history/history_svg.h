// The history as a line chart in SVG: the host's used swap and the view's rows over the window,
// a time axis in local time, a kB axis and a legend, in the colours of a theme.
#pragma once

#include <string>

#include "history/history_view.h"

struct ChartRgb {
    unsigned char r = 0, g = 0, b = 0;
};

struct ChartColors {
    ChartRgb background, text, grid, host;
    ChartRgb lines[8];  // the rows' lines, in turn
};

// Where the chart draws, in pixels of its viewBox.
inline constexpr int chart_width = 960, chart_height = 540;
inline constexpr int chart_left = 90, chart_right = 740, chart_top = 40, chart_bottom = 480;

// The top of the kB axis for view: its largest number rounded up to 1, 2 or 5 times a power
// of ten, at least 1.
long long chart_kb_top(const HistoryView& view);

// The point of a slot's kB in the chart: x at the middle of its slot, y on the kB axis.
double chart_x(int slot);
double chart_y(long kb, long long top);

// A standalone SVG document of view; the rows drawn are the view's (the history's -n).
std::string render_history_svg(const HistoryView& view, const ChartColors& colors);
