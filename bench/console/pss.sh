#!/usr/bin/env bash
# Times `pagelore --logic run --pss` and `pagelore --logic summary` against the plain report
# `pagelore --logic run`, in one hyperfine run each, with 10,000 extra idle processes: first
# with a few processes in swap (targets: --pss at most 1.1, summary at most 1.15), then with
# 2,000 (20 holders with 99 children each, every one holding swap), where smem, which reads
# the smaps of every process, runs beside them on the same table when it is installed.
#
#   bash bench/console/pss.sh [BUILD_DIR]    (default: build; needs pagelore and the swap
#                                             fixture built, and root for the fixture)
#
# BENCH_RUNS sets the runs per command of the first run (default 40); the second, with smem,
# takes BENCH_BIG_RUNS (default 10), and BENCH_BIG=0 leaves it out.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
pagelore=$build/pagelore
source bench/console/common.sh
bench_begin "$pagelore"

grow_sleepers "${BENCH_EXTRA_PROCESSES:-10000}"

# One hyperfine run of the plain report, --pss and the summary (and smem when asked), then each
# one's ratio to the plain report: mean and median.
time_views() {
  local label=$1 runs=$2 smem=${3:-}
  local commands=(
    -n plain "$pagelore --logic run"
    -n pss "$pagelore --logic run --pss"
    -n summary "$pagelore --logic summary"
  )
  [[ -n $smem ]] && commands+=(-n smem "$smem -c 'pid name swap pss'")
  hyperfine -N --warmup 3 --runs "$runs" --export-csv "$work/times.csv" "${commands[@]}" \
    >"$work/hyperfine.out" 2>&1 || { cat "$work/hyperfine.out" >&2; exit 1; }
  local processes
  processes=$(ls /proc | grep -c '^[0-9]')
  awk -F, -v label="$label" -v processes="$processes" '
    NR == 2 { mean = $2; median = $4; printf "%s (%d processes): plain %.2f ms", label, processes, mean * 1000 }
    NR > 2 { printf "   %s %.2f (median %.2f)", $1, $2 / mean, $4 / median }
    END { print "" }' "$work/times.csv"
}

holders_up() {  # COUNT MB CHILDREN
  if [[ $(id -u) != 0 ]]; then
    echo "bench: not root, so no processes in swap" >&2
    return 1
  fi
  start_swap_holders "$build" "$work/holders" "$@" 2>"$work/lab.err" && return 0
  echo "bench: no swap users ($(cat "$work/lab.err"))" >&2
  return 1
}

holders_up 3 64 0 || true
"$pagelore" --logic run --pss -n 3
time_views "few holders" "${BENCH_RUNS:-40}"
stop_swap_holders

if [[ ${BENCH_BIG:-1} != 0 ]] && holders_up 20 4 99; then
  smem=$(command -v smem || true)
  [[ -n $smem ]] || echo "bench: smem is not installed (bash scripts/setup.sh)" >&2
  "$pagelore" --logic run -n 0
  "$pagelore" --logic run --pss -n 0
  time_views "2,000 holders" "${BENCH_BIG_RUNS:-10}" "$smem"
fi
echo "(ratios: mean time / the plain report's mean time in the same hyperfine run; targets with" \
  "few holders: pss <= 1.1, summary <= 1.15)"
