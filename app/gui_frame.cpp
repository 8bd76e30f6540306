#include "app/gui_frame.h"

#include <vector>

#include "app/gui_context.h"
#include "toolkit/render/frame.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_button.h"
#include "toolkit/widgets/entry.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/text_view.h"

void paint_frame() {
    // The buttons' shadows reach into the status strip, the text view's into the last-line
    // strip: each strip is cleared just before its label.
    const std::vector<FrameStep> steps = {
        {[] { top_n_label->paint(); }},     {[] { subtitle_label->paint(); }},
        {[] { top_entry->paint(); }},       {[] { scan_button->paint(); }},
        {[] { selftest_button->paint(); }}, {[] { example_button->paint(); }},
        {[] { trend_check->paint(); }},     {nullptr, 20, 124, 720, 22},
        {[] { status_label->paint(); }},    {[] { results_view->paint(); }},
        {nullptr, 20, 520, 720, 22},        {[] { last_line_label->paint(); }},
    };
    render_frame(display, main_window, steps);
}
