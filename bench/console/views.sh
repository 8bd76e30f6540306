#!/usr/bin/env bash
# Times each grouped view against the plain report `pagelore --logic run` in one hyperfine run,
# with about 3,000 processes in swap (6 holders of the tests' swap fixture with 499 children
# each), first on 5 CPUs, then on 1 (taskset). Prints each view's ratio to the report. Goals:
# --by name and --by user at most 1.1, --by cgroup at most 1.3.
#
#   bash bench/console/views.sh [BUILD_DIR]    (default: build; needs pagelore and
#                                               tests/swap_lab built, and root for the holders)
#
# BENCH_RUNS sets the runs per command.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
pagelore=$build/pagelore
source bench/console/common.sh
bench_begin "$pagelore"

need_swap_holders 6 8 499
holders=$("$pagelore" --logic run -n 0 | sed 's/.*(\([0-9]*\) processes.*/\1/')
cpus=$(nproc)
for set in "5 0-$((cpus < 5 ? cpus - 1 : 4))" "1 0"; do
  read -r label list <<<"$set"
  pin="taskset -c $list"
  hyperfine -N --warmup 5 --runs "${BENCH_RUNS:-30}" --export-csv "$work/times.csv" \
    -n report "$pin $pagelore --logic run" \
    -n "by name" "$pin $pagelore --logic run --by name" \
    -n "by user" "$pin $pagelore --logic run --by user" \
    -n "by cgroup" "$pin $pagelore --logic run --by cgroup" >"$work/hyperfine.out" 2>&1 ||
    { cat "$work/hyperfine.out" >&2; exit 1; }
  awk -F, -v cpus="$label" -v holders="$holders" '
    NR == 2 { report = $2; printf "%s CPU(s), %d in swap: report %.2f ms", cpus, holders, report * 1000 }
    NR > 2 { printf ", %s %.3f", $1, $2 / report }
    END { print "" }' "$work/times.csv"
done
echo "(each: mean time of the view / the report's mean time in the same hyperfine run)"
