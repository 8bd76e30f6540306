#!/usr/bin/env bash
# Times the grouped view `pagelore --logic run --by cgroup` against the plain report
# `pagelore --logic run` in one hyperfine run each, with 10,000 extra idle processes: first
# with a few processes in swap (3 holders of the tests' swap fixture), then with 2,000 (4
# holders with 499 children each, sharing their swapped pages). Prints each ratio. Goal with
# the few holders: at most 1.15.
#
#   bash bench/console/groups.sh [BUILD_DIR]    (default: build; needs pagelore and
#                                                tests/swap_lab built, and root for the holders)
#
# BENCH_EXTRA_PROCESSES (default 10000) sets the idle processes, BENCH_RUNS the runs per command.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
pagelore=$build/pagelore
extra=${BENCH_EXTRA_PROCESSES:-10000}
source bench/console/common.sh
bench_begin "$pagelore"

grow_sleepers "$extra"

# time_views LABEL: one hyperfine run of both commands on the table as it is now.
time_views() {
  local holders
  holders=$("$pagelore" --logic run -n 0 | sed 's/.*(\([0-9]*\) processes.*/\1/')
  for _ in 1 2 3; do "$pagelore" --logic run --by cgroup >/dev/null; done
  hyperfine -N --warmup 5 --runs "${BENCH_RUNS:-40}" --export-csv "$work/times.csv" \
    -n "report" "$pagelore --logic run" \
    -n "by cgroup" "$pagelore --logic run --by cgroup" >"$work/hyperfine.out" 2>&1 ||
    { cat "$work/hyperfine.out" >&2; exit 1; }
  awk -F, -v label="$1" -v holders="$holders" -v processes="$(ls /proc | grep -c '^[0-9]')" '
    NR == 2 { mean = $2; median = $4 }
    NR == 3 { printf "%-14s %5d processes, %4d in swap: report %7.2f ms, by cgroup %7.2f ms, ratio %.3f (median %.3f)\n",
              label, processes, holders, mean * 1000, $2 * 1000, $2 / mean, $4 / median }' \
    "$work/times.csv"
}

for phase in "few 3 64 0" "many 4 16 499"; do
  read -r label count mb children <<<"$phase"
  if ! start_swap_holders "$build" "$work/holders" "$count" "$mb" "$children" 2>"$work/lab.err"; then
    echo "bench: no swap users ($(cat "$work/lab.err")); timing the $label case without them" >&2
  fi
  time_views "$label holders"
  stop_swap_holders
done
echo "(ratio: mean time of --by cgroup / the report's mean time in the same hyperfine run; goal <= 1.15 with few holders)"
