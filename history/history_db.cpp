#include "history/history_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "history/sqlite_calls.h"
#include "sys/link_guard.h"
#include "sys/make_parent_dirs.h"

namespace {

// Each layout is reached from the one before by its step; a database at version v runs the
// steps from v on, in the transaction of the record that finds it.
const char* const migrations[history_schema_version] = {
    // 1: samples of the host, their top holders and their group sums. Times are seconds since
    // the epoch; a process is its boot, pid and start time (clock ticks after boot).
    "CREATE TABLE sample ("
    " id INTEGER PRIMARY KEY,"
    " taken INTEGER NOT NULL,"
    " boot TEXT,"
    " swap_total_kb INTEGER, swap_used_kb INTEGER,"
    " pswpin INTEGER, pswpout INTEGER,"
    " pressure_some_avg10 REAL, pressure_full_avg10 REAL,"
    " processes INTEGER NOT NULL, held_kb INTEGER NOT NULL);"
    "CREATE INDEX sample_taken ON sample(taken);"
    "CREATE TABLE holder ("
    " sample INTEGER NOT NULL REFERENCES sample(id) ON DELETE CASCADE,"
    " pid INTEGER NOT NULL, start_time INTEGER NOT NULL,"
    " name TEXT NOT NULL, user TEXT, cgroup TEXT, kb INTEGER NOT NULL);"
    "CREATE INDEX holder_sample ON holder(sample);"
    "CREATE TABLE group_sum ("
    " sample INTEGER NOT NULL REFERENCES sample(id) ON DELETE CASCADE,"
    " by TEXT NOT NULL CHECK (by IN ('cgroup', 'user', 'name')),"
    " key TEXT, kb INTEGER NOT NULL, processes INTEGER NOT NULL);"
    "CREATE INDEX group_sum_sample ON group_sum(sample, by);",
    // 2: each name, user and cgroup once, in group_key (an empty key: gone before it could
    // be read), and each process once with the name, user and cgroup it had, in process (one
    // that changed them has a row for each); a holder row is its sample, its process and its
    // kB, a group row its sample, its key's id and its sums, both keyed by their sample so
    // that they need no index of their own. A day takes about a fifth of the bytes of layout
    // 1, so that the size cap holds the days kept. last_taken is the latest time of a sample
    // that had the key or process, so that those no sample left has go with the retention.
    // The ids are not declared as references: the check of each deleted key would read
    // every row.
    "CREATE TABLE group_key ("
    " id INTEGER PRIMARY KEY,"
    " by TEXT NOT NULL CHECK (by IN ('cgroup', 'user', 'name')),"
    " key TEXT NOT NULL,"
    " last_taken INTEGER NOT NULL,"
    " UNIQUE (by, key));"
    "INSERT INTO group_key (by, key, last_taken)"
    " SELECT k.by, k.key, max(s.taken) FROM ("
    "  SELECT sample, 'name' AS by, name AS key FROM holder"
    "  UNION ALL SELECT sample, 'user', ifnull(user, '') FROM holder"
    "  UNION ALL SELECT sample, 'cgroup', ifnull(cgroup, '') FROM holder"
    "  UNION ALL SELECT sample, by, ifnull(key, '') FROM group_sum) k"
    " JOIN sample s ON s.id = k.sample GROUP BY k.by, k.key;"
    "CREATE TABLE process ("
    " id INTEGER PRIMARY KEY,"
    " boot TEXT NOT NULL, pid INTEGER NOT NULL, start_time INTEGER NOT NULL,"
    " name INTEGER NOT NULL, user INTEGER NOT NULL, cgroup INTEGER NOT NULL,"
    " last_taken INTEGER NOT NULL,"
    " UNIQUE (boot, pid, start_time, name, user, cgroup));"
    "ALTER TABLE holder RENAME TO holder_1;"
    "CREATE TEMP VIEW holder_keys AS SELECT h.sample, ifnull(s.boot, '') AS boot, h.pid,"
    "  h.start_time, n.id AS name, u.id AS user, c.id AS cgroup, h.kb, s.taken"
    " FROM holder_1 h JOIN sample s ON s.id = h.sample"
    " JOIN group_key n ON n.by = 'name' AND n.key = h.name"
    " JOIN group_key u ON u.by = 'user' AND u.key = ifnull(h.user, '')"
    " JOIN group_key c ON c.by = 'cgroup' AND c.key = ifnull(h.cgroup, '');"
    "INSERT INTO process (boot, pid, start_time, name, user, cgroup, last_taken)"
    " SELECT boot, pid, start_time, name, user, cgroup, max(taken) FROM holder_keys"
    " GROUP BY boot, pid, start_time, name, user, cgroup;"
    "CREATE TABLE holder ("
    " sample INTEGER NOT NULL REFERENCES sample(id) ON DELETE CASCADE,"
    " process INTEGER NOT NULL, kb INTEGER NOT NULL,"
    " PRIMARY KEY (sample, process)) WITHOUT ROWID;"
    "INSERT INTO holder SELECT h.sample, p.id, h.kb FROM holder_keys h"
    " JOIN process p ON p.boot = h.boot AND p.pid = h.pid AND p.start_time = h.start_time"
    "  AND p.name = h.name AND p.user = h.user AND p.cgroup = h.cgroup"
    " ORDER BY h.sample, p.id;"
    "DROP VIEW holder_keys;"
    "DROP TABLE holder_1;"
    "ALTER TABLE group_sum RENAME TO group_sum_1;"
    "CREATE TABLE group_sum ("
    " sample INTEGER NOT NULL REFERENCES sample(id) ON DELETE CASCADE,"
    " key INTEGER NOT NULL, kb INTEGER NOT NULL, processes INTEGER NOT NULL,"
    " PRIMARY KEY (sample, key)) WITHOUT ROWID;"
    "INSERT INTO group_sum SELECT g.sample, k.id, g.kb, g.processes FROM group_sum_1 g"
    " JOIN group_key k ON k.by = g.by AND k.key = ifnull(g.key, '')"
    " ORDER BY g.sample, k.id;"
    "DROP TABLE group_sum_1;",
};

struct Identity {
    long long application_id = 0, version = 0, tables = 0;
};

bool read_identity(sqlite3* db, Identity& id) {
    return history_query_int(db, "PRAGMA application_id", id.application_id) &&
           history_query_int(db, "PRAGMA user_version", id.version) &&
           history_query_int(db, "SELECT count(*) FROM sqlite_master", id.tables);
}

bool is_empty(const Identity& id) {
    return id.application_id == 0 && id.version == 0 && id.tables == 0;
}

// What a database that is there says of itself: empty (ours to lay out), ours, or refused.
bool check_identity(const std::string& path, const Identity& id, HistoryFault& fault,
                    std::string& error) {
    if (is_empty(id)) return true;
    if (id.application_id != history_application_id) {
        fault = HistoryFault::refused;
        error = path + " is not a pagelore history database";
        return false;
    }
    if (id.version > history_schema_version) {
        fault = HistoryFault::refused;
        error = path + " has history version " + std::to_string(id.version) +
                ", newer than this pagelore reads (" + std::to_string(history_schema_version) + ")";
        return false;
    }
    return true;
}

// A garbage file reads as "file is not a database": it is not ours, and so said.
bool identity_failed(const HistoryDb& history, HistoryFault& fault, std::string& error) {
    if (sql::extended_errcode(history.db) == SQLITE_NOTADB) {
        fault = HistoryFault::refused;
        error = history.path + " is not a pagelore history database";
    } else {
        fault = HistoryFault::failed;
        error = history.path + ": " + history_error(history.db);
    }
    return false;
}

// The links on the way and the file itself, before SQLite opens anything: a link another
// user planted is refused; our own link is followed, any other link is not.
bool check_path(const std::string& path, bool& follow_link, HistoryFault& fault,
                std::string& error) {
    std::string why;
    if (!links_safe_to_follow(path, why, &follow_link)) {
        fault = HistoryFault::refused;
        error = path + ": " + why;
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        fault = HistoryFault::refused;
        error = path + ": not a regular file";
        return false;
    }
    return true;
}

bool open_connection(const std::string& path, int flags, HistoryDb& history, HistoryFault& fault,
                     std::string& error) {
    history.path = path;
    bool follow_link = false;
    if (!check_path(path, follow_link, fault, error)) return false;
    if (!follow_link) flags |= SQLITE_OPEN_NOFOLLOW;
    if (!sql::load(error)) {
        fault = HistoryFault::failed;
        return false;
    }
    if (sql::open_v2(path.c_str(), &history.db, flags, nullptr) != SQLITE_OK) {
        fault = HistoryFault::failed;
        error = path + ": " + history_error(history.db);
        return false;
    }
    sql::extended_result_codes(history.db, 1);
    sql::busy_timeout(history.db, history_busy_timeout_ms);
    return history_exec(history.db, "PRAGMA foreign_keys = ON", error) ||
           (fault = HistoryFault::failed, false);
}

bool migrate(HistoryDb& history, long long from, HistoryFault& fault, std::string& error) {
    for (long long v = from; v < history_schema_version; ++v)
        if (!history_exec(history.db, migrations[v], error)) {
            fault = HistoryFault::failed;
            error = history.path + ": " + error;
            return false;
        }
    std::string set = "PRAGMA application_id = " + std::to_string(history_application_id) +
                      "; PRAGMA user_version = " + std::to_string(history_schema_version);
    if (history_exec(history.db, set.c_str(), error)) return true;
    fault = HistoryFault::failed;
    error = history.path + ": " + error;
    return false;
}

}  // namespace

HistoryStatement::HistoryStatement(sqlite3* db, const char* sql) {
    if (sql::prepare_v2(db, sql, -1, &handle, nullptr) != SQLITE_OK) handle = nullptr;
}

HistoryStatement::~HistoryStatement() { sql::finalize(handle); }

bool history_query_int(sqlite3* db, const char* sql, long long& value) {
    HistoryStatement s(db, sql);
    if (!s.handle || sql::step(s.handle) != SQLITE_ROW) return false;
    value = sql::column_int64(s.handle, 0);
    return true;
}

HistoryDb::~HistoryDb() {
    if (db) sql::close(db);
}

std::string history_error(sqlite3* db) { return db ? sql::errmsg(db) : std::strerror(ENOMEM); }

bool history_exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sql::exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : history_error(db);
    sql::free(message);
    return false;
}

bool open_history_for_record(const std::string& path, HistoryDb& history, HistoryFault& fault,
                             std::string& error) {
    std::string why;
    if (!links_safe_to_follow(path, why)) {
        fault = HistoryFault::refused;
        error = path + ": " + why;
        return false;
    }
    make_parent_dirs(path);
    if (!open_connection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, history, fault, error))
        return false;
    Identity id;
    if (!read_identity(history.db, id)) return identity_failed(history, fault, error);
    if (!check_identity(path, id, fault, error)) return false;
    // Only an empty file can still take these: freed pages go back to the file system once the
    // size cap has deleted samples, and readers never wait on the writer.
    if (is_empty(id) && !history_exec(history.db, "PRAGMA auto_vacuum = INCREMENTAL", error)) {
        fault = HistoryFault::failed;
        error = path + ": " + error;
        return false;
    }
    if (!history_exec(history.db, "PRAGMA journal_mode = WAL", error) ||
        !history_exec(history.db, "BEGIN IMMEDIATE", error)) {
        fault = HistoryFault::failed;
        error = path + ": " + error;
        return false;
    }
    // Another record may have laid the file out while this one waited for the lock.
    bool ok = read_identity(history.db, id) ? check_identity(path, id, fault, error)
                                            : identity_failed(history, fault, error);
    if (ok && id.version < history_schema_version) ok = migrate(history, id.version, fault, error);
    if (ok && !history_exec(history.db, "COMMIT", error)) {
        fault = HistoryFault::failed;
        error = path + ": " + error;
        ok = false;
    }
    if (!ok) history_exec(history.db, "ROLLBACK", why);
    return ok;
}

bool open_history_for_read(const std::string& path, HistoryDb& history, HistoryFault& fault,
                           std::string& error) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        std::string why;
        if (!links_safe_to_follow(path, why)) {
            fault = HistoryFault::refused;
            error = path + ": " + why;
            return false;
        }
        fault = HistoryFault::missing;
        error = "no swap history at " + path;
        return false;
    }
    if (!open_connection(path, SQLITE_OPEN_READONLY, history, fault, error)) return false;
    Identity id;
    if (!read_identity(history.db, id)) return identity_failed(history, fault, error);
    if (!check_identity(path, id, fault, error)) return false;
    if (id.version == 0) {
        fault = HistoryFault::missing;
        error = "no swap history at " + path;
        return false;
    }
    // A reader writes nothing, so an older layout waits for the next record to move it on.
    if (id.version < history_schema_version) {
        fault = HistoryFault::refused;
        error = path + " has history version " + std::to_string(id.version) +
                ", older than this pagelore reads (" + std::to_string(history_schema_version) +
                "); a --logic record brings it forward";
        return false;
    }
    return true;
}
