// The summary as text.
#pragma once

#include <string>

#include "swap/model/swap_summary.h"

// One labelled line per field and one "device:" line per swap area.
void format_summary(std::string& out, const SwapSummary& summary);
