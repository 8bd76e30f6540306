// The console views as JSON documents (version 1 of the format, described by the schema that
// ships as pagelore.schema.json): the same numbers as the text views, nothing pre-formatted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/model/activity_view.h"
#include "swap/model/console_view.h"
#include "swap/model/swap_summary.h"

// The version member of every document; it changes only when a reader would have to.
inline constexpr int json_format_version = 1;

// A console view as one JSON document and a newline, appended to out: the same rows and
// numbers as its text; names and keys as the processes were given them (data_name), null for
// the key of holders gone before it was read.
void render_view_json(std::string& out, const ConsoleView& view);

// The summary of format_summary as one JSON document and a newline: one member per line of
// the text, null for each "not available".
void format_summary_json(std::string& out, const SwapSummary& summary);

// An activity report as one JSON document and a newline: the text's figures, each unknown one
// null, rates per second and waits as shares of the interval (0.25 is 25 %).
void render_activity_json(std::string& out, const ActivityView& view);
