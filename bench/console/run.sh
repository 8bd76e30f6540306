#!/usr/bin/env bash
# Times `pagelore -n 100 --trend` (with a 5,000-line trend cache) on 1, 2 and 5 CPUs against the
# single-threaded floor (open, read, close every /proc/<pid>/status on one thread), side by side
# in one hyperfine run per table size: idle, then +1,000, +5,000 and +10,000 idle processes.
# Every command runs under the same taskset, so each carries the same start-up. At +10,000 it
# also prints the report's peak memory. Targets at +10,000: at most 0.4 on 5 CPUs, 0.6 on 2,
# 1.05 on 1; at idle and +1,000 no worse than one thread.
#
#   bash bench/console/run.sh [BUILD_DIR]    (default: build; needs pagelore and status_floor built)
#
# BENCH_SIZES="0 1000 5000 10000" picks the sizes, BENCH_RUNS the runs per command;
# BENCH_ROUNDS=N (default 1) repeats each size's hyperfine run N times and prints, for each
# command, the median of the rounds' ratios with their range: this host's pace drifts over
# seconds, and one run times each command in one stretch of it.
# BENCH_BASELINE=OTHER_PAGELORE adds another build of the report (e.g. one thread only) to each
# run, on the most CPUs, for "no worse than before" at the small sizes. As root, where the
# tests' swap fixture can run (build/tests/swap_lab), three processes are put into swap first,
# so the report has rows to look up in the cache (BENCH_SWAP_LAB=0 skips that).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
pagelore=$build/pagelore
floor=$build/bench/console/status_floor
source bench/console/common.sh
bench_begin "$pagelore" "$floor"
lab_up=0

if [[ ${BENCH_SWAP_LAB:-1} == 1 && $(id -u) == 0 ]]; then
  if start_swap_holders "$build" "$work/holders" 3 64 2>"$work/lab.err"; then
    lab_up=1
  else
    echo "bench: no swap users ($(cat "$work/lab.err")); timing without them" >&2
  fi
fi

cache=$HOME/.cache/quarry/pagelore.cache
mkdir -p "${cache%/*}"
cpus=$(nproc)
for size in ${BENCH_SIZES:-0 1000 5000 10000}; do
  grow_sleepers "$size"

  # 5,000 lines: the processes of the table with made-up values (padded with pids no table
  # holds), and the swap users last, so that every row's lookup reads through the whole cache.
  reserve=$((lab_up ? 3 : 0))
  # awk reads all of it: a writer cut off early would fail the pipeline.
  {
    ls /proc | grep '^[0-9]'
    seq 100000000 100005000
  } | awk -v n=$((5000 - reserve)) 'NR <= n { print $1, NR * 7 % 90000 }' >"$work/cache.orig"
  [[ -s $work/holders ]] && awk '{ print $1, $NF - 100 }' "$work/holders" >>"$work/cache.orig"
  cp "$work/cache.orig" "$cache"
  "$pagelore" -n 100 --trend >/dev/null

  commands=(-n "floor@0" "taskset -c 0 $floor")
  sets=()
  for set in 0 0-1 0-4; do
    last=${set#*-}
    ((last < cpus)) || continue
    sets+=("$set")
    commands+=(-n "pagelore@$set" "taskset -c $set $pagelore -n 100 --trend")
  done
  [[ -n ${BENCH_BASELINE:-} ]] &&
    commands+=(-n "baseline@${sets[-1]}" "taskset -c ${sets[-1]} $BENCH_BASELINE -n 100 --trend")
  # The report rewrites the cache; every timed run starts from the same 5,000 lines.
  rounds=${BENCH_ROUNDS:-1}
  for round in $(seq "$rounds"); do
    hyperfine -N --warmup 5 --runs "${BENCH_RUNS:-40}" --prepare "cp $work/cache.orig $cache" \
      --export-csv "$work/times.$round.csv" "${commands[@]}" >"$work/hyperfine.out" 2>&1 ||
      { cat "$work/hyperfine.out" >&2; exit 1; }
  done
  processes=$(ls /proc | grep -c '^[0-9]')
  # Each command's ratio in each round, sorted, so that the middle one is the median.
  for round in $(seq "$rounds"); do
    awk -F, 'NR == 2 { floor = $2; floor_median = $4 }
      NR > 1 { print NR, $1, $2 / floor, $4 / floor_median, floor * 1000 }' "$work/times.$round.csv"
  done | sort -k1,1n -k3,3g | awk -v size="$size" -v processes="$processes" -v rounds="$rounds" '
    { k = ++n[$1]; name[$1] = $2; r[$1, k] = $3; median[$1, k] = $4; floor[k] = $5; last = $1 }
    END {
      m = int((rounds + 1) / 2)
      for (i = 1; i <= rounds; i++)  # the floor times, sorted, for their median
        for (j = i; j > 1 && floor[j - 1] > floor[j]; j--) { t = floor[j]; floor[j] = floor[j - 1]; floor[j - 1] = t }
      printf "+%-5d (%5d processes)  floor %7.2f ms", size, processes, floor[m]
      for (c = 3; c <= last; c++) {
        what = name[c] ~ /^baseline@/ ? "baseline" : "CPUs"; set = name[c]; sub(/^[a-z]*@/, "", set)
        if (rounds == 1) printf "   %s %-3s %.2f (median %.2f)", what, set, r[c, 1], median[c, 1]
        else printf "   %s %-3s %.2f (rounds %.2f to %.2f)", what, set, r[c, m], r[c, 1], r[c, rounds]
      }
      print "" }'

  if ((size == 10000)) && [[ -x /usr/bin/time ]]; then
    for set in "${sets[@]}"; do
      cp "$work/cache.orig" "$cache"
      kb=$( { /usr/bin/time -f %M taskset -c "$set" "$pagelore" -n 100 --trend >/dev/null; } 2>&1 | tail -n 1)
      awk -v set="$set" -v kb="$kb" 'BEGIN { printf "       peak memory, CPUs %-3s %.1f MB\n", set, kb / 1024 }'
    done
  fi
done
echo "(ratios: mean time / the floor's mean time in the same hyperfine run; with rounds, the median round's)"
