#!/usr/bin/env bash
# Times `pagelore -n 100 --trend` with a 5,000-line trend cache against the floor (open, read,
# close every /proc/<pid>/status) in one hyperfine run, with 5,000 extra idle processes, and
# prints the ratio. Target: at most 1.2.
#
#   bash bench/console/run.sh [BUILD_DIR]    (default: build; needs pagelore and status_floor built)
#
# As root, where swap-lab can run, it also puts three processes into swap first, so the report
# has rows to look up in the cache (set BENCH_SWAP_LAB=0 to skip that).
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

work=$(mktemp -d)
sleepers=()
lab_up=0
cleanup() {
  ((${#sleepers[@]})) && kill "${sleepers[@]}" 2>/dev/null
  wait 2>/dev/null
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

for _ in $(seq 5000); do
  sleep 100000 </dev/null >/dev/null 2>&1 &
  sleepers+=($!)
done

# 5,000 lines: the idle processes with made-up values, and the swap users last, so that every
# row's lookup has to read through the whole cache.
export HOME=$work/home
cache=$HOME/.cache/quarry/pagelore.cache
mkdir -p "${cache%/*}"
reserve=$((lab_up ? 3 : 0))
{
  n=0
  for p in "${sleepers[@]}"; do
    ((n < 5000 - reserve)) || break
    echo "$p $((n * 7 % 90000))"
    n=$((n + 1))
  done
  [[ -s $work/holders ]] && awk '{ print $1, $NF - 100 }' "$work/holders"
} | head -n 5000 >"$work/cache.orig"
echo "bench: $(ls /proc | grep -c '^[0-9]') processes, cache of $(wc -l <"$work/cache.orig") lines" >&2
cp "$work/cache.orig" "$cache"
"$pagelore" -n 100 --trend >&2 || true

# The report rewrites the cache; every timed run starts from the same 5,000 lines.
hyperfine -N --warmup 5 --runs 40 --prepare "cp $work/cache.orig $cache" \
  --export-csv "$work/times.csv" \
  -n floor "$floor" \
  -n "pagelore -n 100 --trend" "$pagelore -n 100 --trend"

awk -F, 'NR == 2 { floor = $2; floor_median = $4 } NR == 3 { mean = $2; median = $4 }
  END { printf "ratio pagelore/floor: %.2f (mean), %.2f (median); target <= 1.20\n", mean / floor, median / floor_median }' \
  "$work/times.csv"
