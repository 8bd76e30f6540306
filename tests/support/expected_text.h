// Texts the program must print byte for byte, shared by the tests of every face that shows
// them; written out here independently of the code that produces them.
#pragma once

// The report of the example data: --logic mock, and the GUI's launch.
inline constexpr const char* expected_example_report =
    "total swap in use by processes: 692224 kB (4 processes using swap)\n"
    "  4211 postgres               524288 kB \xE2\x96\xB2 +131072 kB\n"
    "  4212 java                   131072 kB =\n"
    "  4213 nginx                   32768 kB \xE2\x96\xBC -32768 kB\n"
    "  4214 sshd                     4096 kB new\n"
    "example swap ranking, postgres swap is growing\n";

// The fixed middle of the common usage text, between the app help line and the logging lines.
inline constexpr const char* expected_common_options_block =
    "common options:\n"
    "  --help                 show this help and exit 0 (no GUI)\n"
    "  --version              print app name + version and exit 0\n"
    "  --theme <name>         color theme (bare --theme lists themes, exit 0)\n"
    "  --theme=<name>         same; BRAMBLE_THEME env fallback, CLI wins\n"
    "  --geometry WxH         window size, 200x150..7680x4320\n"
    "  --fullscreen           fullscreen window\n"
    "  --screenshot FILE.png  capture own window after settle, then exit\n"
    "  --verbose / --quiet    log verbosity\n"
    "  --render-mode MODE     immediate|dirty|retained (default retained;\n"
    "                         BRAMBLE_RENDER_MODE env fallback)\n"
    "  --prerender            retained + warm caches on first frame\n";
