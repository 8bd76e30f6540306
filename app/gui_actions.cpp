// GUI actions: each builds the console arguments from the widgets, calls run_console like
// the command line does, and shows the RunResult; the caller paints the frame afterwards.
#include "app/gui_actions.h"

#include <algorithm>
#include <string>

#include "sys/line_format.h"
#include "sys/decimal.h"
#include "sys/display_text.h"
#include "toolkit/widgets/check_button.h"
#include "toolkit/widgets/entry.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/text_view.h"

GuiActionWidgets gui_action_widgets;
HostRoots gui_scan_roots;

static const char* const bad_top_message =
    "pagelore: GUI top must be between 0 and 100 (empty = 10)";
static const std::size_t last_line_limit = 110;

static bool is_trim_byte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

static std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && is_trim_byte(text[begin])) ++begin;
    while (end > begin && is_trim_byte(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

void gui_scan() {
    const GuiActionWidgets& w = gui_action_widgets;
    const std::string top = trimmed(w.top_entry->text);
    std::vector<std::string> args;
    if (w.trend_check->active) args.push_back("--trend");
    if (!top.empty()) {
        // Read the way atoi reads it (leading number, 0 without one; saturating, so that a huge
        // number is refused instead of wrapping into range). Only the number goes on, never
        // the text: anything typed after it (an option such as --logging=FILE) must not
        // reach the console's option parser.
        const int value = atoi_saturating(top);
        if (value < 0 || value > 100) {
            RunResult refused;
            refused.messages.push_back(bad_top_message);
            refused.status = 2;
            show_result(refused, "scan: bad top");
            return;
        }
        args.push_back("-n");
        args.push_back(std::to_string(value));
    }
    RunResult result = run_console_on(args, gui_scan_roots);
    show_result(result, format_line("scan: rc %d", result.status));
}

void gui_selftest() {
    RunResult result = run_console({"--selftest"});
    show_result(result, format_line("selftest: rc %d", result.status));
}

// The terminal echo is a courtesy: a terminal that has gone must not stop the window.
static void echo_on_terminal(const RunResult& result) {
    std::string ignored;
    print_result(result, ignored);
}

void show_example_data(const std::string& status) {
    const GuiActionWidgets& w = gui_action_widgets;
    RunResult result = mock_report();
    echo_on_terminal(result);
    w.results_view->set_text(sanitize_for_display(result.output));
    w.status_label->set_text(status);
    show_last_line(result);
}

void show_result(const RunResult& result, const std::string& status) {
    const GuiActionWidgets& w = gui_action_widgets;
    echo_on_terminal(result);
    std::string view_text = sanitize_for_display(result.output);
    for (const std::string& message : result.messages)
        view_text += sanitize_for_display(message) + "\n";
    w.results_view->set_text(view_text);
    w.status_label->set_text(sanitize_for_display(status));
    if (result.messages.empty())
        show_last_line(result);
    else
        w.last_line_label->set_text(sanitize_for_display(result.messages.back()));
}

void show_last_line(const RunResult& result) {
    gui_action_widgets.last_line_label->set_text(
        last_display_line(sanitize_for_display(result.output)));
}

std::string last_display_line(const std::string& text) {
    const std::size_t last = text.find_last_not_of('\n');
    if (last == std::string::npos) return "";
    const std::size_t newline = text.rfind('\n', last);
    const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(begin, std::min(last + 1 - begin, last_line_limit));
}

// The core fonts draw ASCII only.
std::string sanitize_for_display(const std::string& text) {
    DisplayTextRules gui;
    gui.keep_tabs_and_newlines = true;
    gui.keep_utf8 = false;
    gui.drop_escape_sequences = true;
    gui.ascii_arrows = true;
    return display_text(text, gui);
}
