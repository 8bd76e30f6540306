#!/usr/bin/env bash
# Times `pagelore --logic metrics` against the report `pagelore -n 100 --trend` in one
# hyperfine run, with 10,000 extra idle processes, and prints the ratio. Target: at most 1.05.
#
#   bash bench/console/metrics.sh [BUILD_DIR]    (default: build; needs pagelore built)
#
# Both walk the same process table; the report also reads and rewrites its trend cache (in a
# private HOME here), which the metrics command never touches.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
pagelore=$build/pagelore
extra=${BENCH_EXTRA_PROCESSES:-10000}
source bench/console/common.sh
bench_begin "$pagelore"

grow_sleepers "$extra"

echo "bench: $(ls /proc | grep -c '^[0-9]') processes ($extra of them started here)" >&2
# The first report creates the cache every timed one rewrites; a few untimed passes of both
# bring the kernel's view of the new processes into its caches before either is timed.
for _ in 1 2 3; do
  "$pagelore" -n 100 --trend >/dev/null
  "$pagelore" --logic metrics >/dev/null
done

hyperfine -N --warmup 5 --runs 40 --export-csv "$work/times.csv" \
  -n "pagelore --logic metrics" "$pagelore --logic metrics" \
  -n "pagelore -n 100 --trend" "$pagelore -n 100 --trend"

awk -F, 'NR == 2 { mean = $2; median = $4 } NR == 3 { report = $2; report_median = $4 }
  END { printf "ratio metrics/report: %.3f (mean), %.3f (median); target <= 1.05\n", mean / report, median / report_median }' \
  "$work/times.csv"
