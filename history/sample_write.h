// Writing a sample into the history, with the retention in the same transaction: a record
// that returned has its sample and its deletions on disk, one that was stopped has neither.
#pragma once

#include <string>

#include "history/history_db.h"
#include "history/history_sample.h"

struct HistoryRetention {
    long keep_days = 14;               // samples older than this before the new one go
    long long max_bytes = 64LL << 20;  // then the oldest go until the file fits in this
};

struct RecordOutcome {
    long long sample_id = 0;
    long long samples = 0;  // in the database after the record
    long long deleted = 0;  // samples the retention removed
};

// Inserts sample, deletes what the retention says (never the new sample itself) and commits.
// False with error set to SQLite's text (a full disk, a corrupt file, a lock held past the
// busy timeout); the database is then as it was.
bool record_history_sample(HistoryDb& history, const HistorySample& sample,
                           const HistoryRetention& retention, RecordOutcome& outcome,
                           std::string& error);
