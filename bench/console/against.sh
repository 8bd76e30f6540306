#!/usr/bin/env bash
# Times every console view of two builds of pagelore side by side, with 10,000 extra idle
# processes and a few processes in swap (3 holders of the tests' swap fixture): for each view,
# one hyperfine run of both binaries, and the ratio of this build's mean time to the other's.
# For a change that should cost nothing, each ratio should stay within about 1.03.
#
#   bash bench/console/against.sh OTHER_PAGELORE [BUILD_DIR]    (default: build; root for the
#                                                                holders)
#
# BENCH_EXTRA_PROCESSES (default 10000) sets the idle processes, BENCH_RUNS the runs per command.
set -euo pipefail
cd "$(dirname "$0")/../.."
other=$1
build=${2:-build}
pagelore=$build/pagelore
source bench/console/common.sh
bench_begin "$pagelore" "$other"
grow_sleepers "${BENCH_EXTRA_PROCESSES:-10000}"
start_swap_holders "$build" "$work/holders" 3 64 0 2>"$work/lab.err" ||
  echo "bench: no swap users ($(cat "$work/lab.err")); timing without them" >&2

for view in "--logic run" "--logic run --trend" "--logic run --json" "--logic run --pss" \
  "--logic run --by cgroup" "--logic run --by name" "--logic summary" "--logic metrics"; do
  hyperfine -N --warmup 3 --runs "${BENCH_RUNS:-20}" --export-csv "$work/times.csv" \
    -n other "$other $view" -n this "$pagelore $view" >"$work/hyperfine.out" 2>&1 ||
    { cat "$work/hyperfine.out" >&2; exit 1; }
  awk -F, -v view="$view" 'NR == 2 { other = $2 } NR == 3 {
    printf "%-26s other %7.2f ms, this %7.2f ms, ratio %.3f\n", view, other * 1000, $2 * 1000, $2 / other }' \
    "$work/times.csv"
done
