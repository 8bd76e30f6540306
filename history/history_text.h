// The history as text and as JSON: the view of a window, and the top holders of one sample.
#pragma once

#include <string>

#include "history/history_view.h"

// The sparkline's slots merged for the text: 24 characters over the window.
inline constexpr int history_text_merge = 10;

void render_history_text(std::string& out, const HistoryView& view, bool utf8);
void render_history_at_text(std::string& out, const HistoryAt& view);

// One JSON document each (see packaging/pagelore.schema.json), ending in a newline.
void render_history_json(std::string& out, const HistoryView& view);
void render_history_at_json(std::string& out, const HistoryAt& view);
