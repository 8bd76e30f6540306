#include "app/gui_widgets.h"

#include "app/gui_context.h"
#include "app/gui_frame.h"
#include "app/gui_actions.h"
#include "toolkit/render/style.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_button.h"
#include "toolkit/widgets/entry.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/text_view.h"

static const char* const style_font = "-misc-fixed-medium-r-normal--13-*";

// "default" (theme colours, grey without a theme) and "dark"; the first "default" is current.
static void register_styles(StyleRegistry& registry) {
    registry.add_style("default", theme_rgb(2, Rgb{225, 225, 225}),
                       theme_rgb(5, Rgb{120, 120, 120}), theme_rgb(1, Rgb{60, 60, 60}),
                       theme_rgb(1, Rgb{20, 20, 20}), 6, 1, style_font);
    registry.add_style("dark", Rgb{45, 45, 48}, Rgb{20, 20, 22}, Rgb{200, 200, 200},
                       Rgb{240, 240, 240}, 6, 1, style_font);
    for (std::size_t i = 0; i < registry.styles.size(); ++i) {
        if (registry.styles[i].name == "default") {
            registry.current = static_cast<int>(i);
            break;
        }
    }
}

// The entry, check box and text view take their theme colours (or the fallbacks) when
// they are made; only content and state differ from a new widget's. The text view keeps
// its sample paragraphs until the example data replaces them.
static Entry* make_top_entry() {
    Entry* entry = entry_new(145, 12, 740, 44);
    entry->placeholder = "processes to show, 0 to 100 (empty = 10)";
    entry->set_text("");
    return entry;
}

static CheckButton* make_trend_check() {
    CheckButton* check = check_button_new(545, 82, 740, 116);
    check->text = "Trend (change)";
    check->set_active(false);
    return check;
}

static TextView* make_results_view() {
    TextView* view = text_view_new(20, 152, 740, 512);
    view->wrap = true;
    view->padding = 6;
    view->editable = false;
    return view;
}

// The ten widgets on the GUI context's window and registry, published in the GUI context;
// the actions get their five.
static void build_widgets() {
    widget_context.display = display;
    widget_context.screen = DefaultScreen(display);
    widget_context.window = main_window;
    widget_context.gc = default_gc;
    widget_context.styles = style_registry;

    top_n_label = label_new("Top N:", 17, 115);
    subtitle_label =
        label_new("Swap use per process; trend compares with the last check.", 55, 720);
    top_entry = make_top_entry();
    scan_button = button_new("Scan processes", 20, 160);
    selftest_button = button_new("Run selftest", 190, 140);
    example_button = button_new("Show example data", 340, 190);
    trend_check = make_trend_check();
    status_label = label_new("", 124, 720);
    results_view = make_results_view();
    last_line_label = label_new("", 520, 720);

    gui_action_widgets =
        GuiActionWidgets{top_entry, trend_check, results_view, status_label, last_line_label};
}

// Each action paints a frame when it is done.
static void install_callbacks() {
    scan_button->on_clicked = [] {
        gui_scan();
        paint_frame();
    };
    selftest_button->on_clicked = [] {
        gui_selftest();
        paint_frame();
    };
    example_button->on_clicked = [] {
        show_example_data("mock data");
        paint_frame();
    };
    top_entry->on_activate = [] {
        gui_scan();
        paint_frame();
    };
}

void build_gui(StyleRegistry& registry) {
    const int screen = DefaultScreen(display);
    default_gc = DefaultGC(display, screen);
    registry.display = display;
    registry.window = main_window;
    registry.screen = screen;
    registry.gc = default_gc;
    style_registry = &registry;
    register_styles(registry);
    build_widgets();
    install_callbacks();
}
