// An activity report as fixed-width text: the host's line, a column line and a row each, then
// the closing lines (a quiet interval, the columns delay accounting could not fill).
#pragma once

#include <string>

#include "swap/model/activity_view.h"

// Appends the report to out. Rates show one decimal (kB per second none), shares as percent
// with one decimal, the change with its sign, each unknown figure as "-".
void render_activity_text(std::string& out, const ActivityView& view);
