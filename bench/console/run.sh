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
# BENCH_BASELINE=OTHER_PAGELORE adds another build of the report (e.g. one thread only) to each
# run, on the most CPUs, for "no worse than before" at the small sizes. As root,
# where swap-lab can run, three processes are put into swap first, so the report has rows to
# look up in the cache (BENCH_SWAP_LAB=0 skips that).
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build}
pagelore=$build/pagelore
floor=$build/bench/console/status_floor
swap_lab=../shared/tools/swap-lab
if [[ ! -x $pagelore || ! -x $floor ]]; then
  echo "bench: build first: cmake --build $build --target pagelore status_floor" >&2
  exit 1
fi
command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing (bash scripts/setup.sh)" >&2; exit 1; }

source bench/sleepers.sh
work=$(mktemp -d)
lab_up=0
cleanup() {
  end_sleepers
  ((lab_up)) && "$swap_lab" down >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [[ ${BENCH_SWAP_LAB:-1} == 1 && $(id -u) == 0 && -x $swap_lab ]]; then
  if "$swap_lab" up 3 64 >"$work/holders" 2>"$work/lab.err"; then
    lab_up=1
  else
    echo "bench: swap-lab could not run ($(cat "$work/lab.err")); timing without swap users" >&2
  fi
fi

export HOME=$work/home
cache=$HOME/.cache/quarry/pagelore.cache
mkdir -p "${cache%/*}"
cpus=$(nproc)
for size in ${BENCH_SIZES:-0 1000 5000 10000}; do
  grow_sleepers "$size"

  # 5,000 lines: the processes of the table with made-up values (padded with pids no table
  # holds), and the swap users last, so that every row's lookup reads through the whole cache.
  reserve=$((lab_up ? 3 : 0))
  {
    ls /proc | grep '^[0-9]' | head -n $((5000 - reserve))
    seq 100000000 100005000
  } | head -n $((5000 - reserve)) | awk '{ print $1, NR * 7 % 90000 }' >"$work/cache.orig"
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
  hyperfine -N --warmup 5 --runs "${BENCH_RUNS:-40}" --prepare "cp $work/cache.orig $cache" \
    --export-csv "$work/times.csv" "${commands[@]}" >"$work/hyperfine.out" 2>&1 ||
    { cat "$work/hyperfine.out" >&2; exit 1; }
  processes=$(ls /proc | grep -c '^[0-9]')
  awk -F, -v size="$size" -v processes="$processes" '
    NR == 2 { floor = $2; floor_median = $4
      printf "+%-5d (%5d processes)  floor %7.2f ms", size, processes, floor * 1000 }
    NR > 2 { what = $1 ~ /^baseline@/ ? "baseline" : "CPUs"; sub(/^[a-z]*@/, "", $1)
      printf "   %s %-3s %.2f (median %.2f)", what, $1, $2 / floor, $4 / floor_median }
    END { print "" }' "$work/times.csv"

  if ((size == 10000)) && [[ -x /usr/bin/time ]]; then
    for set in "${sets[@]}"; do
      cp "$work/cache.orig" "$cache"
      kb=$( { /usr/bin/time -f %M taskset -c "$set" "$pagelore" -n 100 --trend >/dev/null; } 2>&1 | tail -n 1)
      awk -v set="$set" -v kb="$kb" 'BEGIN { printf "       peak memory, CPUs %-3s %.1f MB\n", set, kb / 1024 }'
    done
  fi
done
echo "(ratios: mean time / the floor's mean time in the same hyperfine run)"
