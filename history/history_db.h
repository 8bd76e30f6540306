// The swap history database: one SQLite file of samples, written by "--logic record" and read
// by "--logic history". It says it is ours by its application id, carries its layout's version
// in user_version and is migrated forward on the first record that meets an older one.
#pragma once

#include <sqlite3.h>

#include <string>

// The application id of our database ("pglr"); any other file is refused, never rewritten.
inline constexpr int history_application_id = 0x70676c72;

// The layout this program writes and reads (PRAGMA user_version).
inline constexpr int history_schema_version = 2;

// Why an open or a step failed, for the status and the message.
enum class HistoryFault {
    none,
    refused,  // a planted link, a file that is not ours, a newer layout (reading: an older
              // one too), not a regular file
    missing,  // reading: there is no database yet
    failed,   // SQLite could not read or write it (full disk, corrupt, locked past the timeout)
};

struct HistoryDb {
    sqlite3* db = nullptr;
    std::string path;
    HistoryDb() = default;
    ~HistoryDb();
    HistoryDb(const HistoryDb&) = delete;
    HistoryDb& operator=(const HistoryDb&) = delete;
};

// How long a connection waits for another one's write before it gives up.
inline constexpr int history_busy_timeout_ms = 10000;

// Opens path for recording: refuses a link another user planted on the way (see
// link_guard.h), creates the file and its directories when missing, checks that a file that
// is there is ours and not newer, and brings it to history_schema_version in WAL mode. A file
// that is not ours is left exactly as it was. False with fault and error (a lowercase
// fragment) otherwise.
bool open_history_for_record(const std::string& path, HistoryDb& history, HistoryFault& fault,
                             std::string& error);

// Opens path read-only: the same refusals, and an older layout, which only a record moves
// forward; a missing file, or one no record has laid out yet, is HistoryFault::missing.
// Nothing is written to it.
bool open_history_for_read(const std::string& path, HistoryDb& history, HistoryFault& fault,
                           std::string& error);

// A prepared statement, finalized with its scope; handle is null when sql did not prepare.
struct HistoryStatement {
    sqlite3_stmt* handle = nullptr;
    HistoryStatement(sqlite3* db, const char* sql);
    ~HistoryStatement();
    HistoryStatement(const HistoryStatement&) = delete;
    HistoryStatement& operator=(const HistoryStatement&) = delete;
};

// The one integer sql (without arguments) gives; false when it fails.
bool history_query_int(sqlite3* db, const char* sql, long long& value);

// Runs sql (one or more statements without results); false with error set to SQLite's text.
bool history_exec(sqlite3* db, const char* sql, std::string& error);

// The system's text of SQLite's last failure on db.
std::string history_error(sqlite3* db);
