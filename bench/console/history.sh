#!/usr/bin/env bash
# The swap history's costs, each against a reference in the same run:
#   1. --logic record against --logic metrics with 10,000 extra idle processes (the record
#      should stay within 1.15x);
#   2. the database's growth per day at 50 holders recorded each minute, in bytes, and the
#      size of 14 such days against the 64 MB size cap;
#   3. a 14-day --logic history over such a database against the aggregate query of the same
#      rows in the sqlite3 shell (each process's first and last time, least and most kB over
#      the window, ranked, with its name), within 1.5x.
#
#   bash bench/console/history.sh [BUILD_DIR]
#
# BENCH_EXTRA_PROCESSES (default 10000) sets the idle processes, BENCH_RUNS the runs per command.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
pagelore=$build/pagelore
fill=$build/bench/console/history_fill
source bench/console/common.sh
bench_begin "$pagelore" "$fill"
command -v sqlite3 >/dev/null || { echo "bench: sqlite3 is missing (bash scripts/setup.sh)" >&2; exit 1; }

ratio() {  # name of the row, then the hyperfine CSV of the reference and this
  awk -F, -v what="$1" 'NR == 2 { ref = $2 } NR == 3 {
    printf "%-44s reference %8.2f ms, this %8.2f ms, ratio %.3f\n", what, ref * 1000, $2 * 1000, $2 / ref }' "$2"
}

grow_sleepers "${BENCH_EXTRA_PROCESSES:-10000}"
hyperfine -N --warmup 3 --runs "${BENCH_RUNS:-20}" --export-csv "$work/record.csv" \
  -n metrics "$pagelore --logic metrics" \
  -n record "$pagelore --logic record --db $work/record.sqlite3" >"$work/hyperfine.out" 2>&1 ||
  { cat "$work/hyperfine.out" >&2; exit 1; }
ratio "record against metrics (+10000 idle)" "$work/record.csv"
end_sleepers

day=$("$fill" "$work/day.sqlite3" 1 50)
echo "database growth per day at 50 holders a minute: $day bytes"

# Fourteen days: the day's samples again for each day before it (a fill a minute at a time
# would take some ten minutes).
cp "$work/day.sqlite3" "$work/days.sqlite3"
for d in $(seq 1 13); do
  sqlite3 "$work/days.sqlite3" "BEGIN;
    INSERT INTO sample SELECT id + $d * 100000, taken - $d * 86400, boot, swap_total_kb,
      swap_used_kb, pswpin, pswpout, pressure_some_avg10, pressure_full_avg10, processes, held_kb
      FROM sample WHERE id < 100000;
    INSERT INTO holder SELECT sample + $d * 100000, process, kb FROM holder WHERE sample < 100000;
    INSERT INTO group_sum SELECT sample + $d * 100000, key, kb, processes
      FROM group_sum WHERE sample < 100000;
    COMMIT;"
done
# The window the history reads: the 14 days up to the fill's last minute.
until=1799020800
since=$((until - 14 * 86400))
days=$(stat -c %s "$work/days.sqlite3")
echo "14 days at 50 holders a minute: $days bytes, $(awk -v b="$days" \
  'BEGIN { printf "%.1f", b * 100 / (64 * 1048576) }')% of the 64 MB cap"
# The name of each of the ten rows from group_key (a process of the fill keeps its name).
query="SELECT r.boot, r.pid, r.start_time, r.first, r.last, r.least, r.most, r.samples, n.key
  FROM (SELECT p.boot, p.pid, p.start_time, min(s.taken) AS first, max(s.taken) AS last,
    min(h.kb) AS least, max(h.kb) AS most, count(*) AS samples, max(p.name) AS name
    FROM sample s JOIN holder h ON h.sample = s.id JOIN process p ON p.id = h.process
    WHERE s.taken BETWEEN $since AND $until GROUP BY p.boot, p.pid, p.start_time) r
  JOIN group_key n ON n.id = r.name ORDER BY r.most - r.least DESC LIMIT 10"
query=$(tr '\n' ' ' <<<"$query")
export TZ=UTC
hyperfine -N --warmup 1 --runs "${BENCH_RUNS:-10}" --export-csv "$work/history.csv" \
  -n sqlite3 "sqlite3 $work/days.sqlite3 '$query'" \
  -n history "$pagelore --logic history --db $work/days.sqlite3 --since '$(TZ=UTC date -d @$since '+%Y-%m-%d %H:%M')' --until '$(TZ=UTC date -d @$until '+%Y-%m-%d %H:%M')'" \
  >"$work/hyperfine.out" 2>&1 || { cat "$work/hyperfine.out" >&2; exit 1; }
ratio "14-day history against the sqlite3 shell" "$work/history.csv"
