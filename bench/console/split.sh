#!/usr/bin/env bash
# Where scan workers start to pay, and how many are worth it: times one scan of /proc with 1 to
# 12 workers (scan_split), side by side in one hyperfine run per table size, and prints each
# count's time as a ratio to one worker's. The sizes are extra idle processes on top of what
# runs now; taskset limits the CPUs as the program would see them.
#
#   bash bench/console/split.sh [BUILD_DIR] [CPUS]    (default: build, every CPU; e.g. CPUS=0-4)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cpus=${2:-}
split=$build/bench/console/scan_split
[[ -x $split ]] || { echo "bench: build first: cmake --build $build --target scan_split" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing (bash scripts/setup.sh)" >&2; exit 1; }
pin=()
[[ -n $cpus ]] && pin=(taskset -c "$cpus")

source bench/sleepers.sh
work=$(mktemp -d)
cleanup() {
  end_sleepers
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

read -ra counts <<<"${BENCH_WORKERS:-1 2 3 4 6 8 12}"
for size in ${BENCH_SIZES:-0 100 250 500 1000 2000 5000 10000}; do
  grow_sleepers "$size"
  args=()
  for n in "${counts[@]}"; do args+=(-n "$n" "${pin[*]} $split $n"); done
  hyperfine -N --warmup 3 --runs "${BENCH_RUNS:-30}" --export-csv "$work/t.csv" "${args[@]}" \
    >/dev/null 2>&1
  printf '+%-6s (%5d processes, CPUs %s): ' "$size" "$(ls /proc | grep -c '^[0-9]')" "${cpus:-all}"
  awk -F, 'NR == 2 { one = $4; printf "1w %.2f ms", one * 1000 }
    NR > 2 { printf "  %sw %.2f", $1, $4 / one } END { print "" }' "$work/t.csv"
done
