// Where the swap history lives when --db does not say.
#pragma once

#include <string>

// "/var/lib/pagelore/history.sqlite3" for root, else "$XDG_STATE_HOME/pagelore/history.sqlite3"
// where that is an absolute path, else "$HOME/.local/state/pagelore/history.sqlite3". False
// with error set when there is neither (no HOME to put it under).
bool default_history_path(std::string& path, std::string& error);
