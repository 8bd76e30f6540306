#!/usr/bin/env bash
# Times `--logic run --by cgroup`, which walks the whole memory hierarchy for each cgroup's own
# charge, and `--logic summary`, which breaks the remainder down, against another build of
# pagelore (the one before the walk), with a few processes in swap (3 holders of the tests'
# swap fixture): on the host's cgroups as they are, then with 2,000 more empty memory cgroups
# made for the run (removed at exit). Prints each ratio of this build's mean time to the
# other's. Goals: --by cgroup at most 1.1, the summary at most 1.05.
#
#   bash bench/console/cgroup_walk.sh OTHER_PAGELORE [BUILD_DIR]    (default: build; root)
#
# BENCH_CGROUPS (default 2000) sets the cgroups made, BENCH_RUNS the runs per command.
set -euo pipefail
cd "$(dirname "$0")/../.."
other=$1
build=${2:-build}
pagelore=$build/pagelore
source bench/console/common.sh
bench_begin "$pagelore" "$other"
start_swap_holders "$build" "$work/holders" 3 64 0 2>"$work/lab.err" ||
  echo "bench: no swap users ($(cat "$work/lab.err")); timing without them" >&2

if [[ -d /sys/fs/cgroup/memory ]]; then memory=/sys/fs/cgroup/memory; else memory=/sys/fs/cgroup; fi
made=$memory/pagelore-bench-$$
remove_cgroups() {
  [[ -d $made ]] && find "$made" -depth -type d -exec rmdir {} + 2>/dev/null
  bench_end
}
trap remove_cgroups EXIT

compare() {
  local view=$1
  hyperfine -N --warmup 3 --runs "${BENCH_RUNS:-30}" --export-csv "$work/times.csv" \
    -n other "$other $view" -n this "$pagelore $view" >"$work/hyperfine.out" 2>&1 ||
    { cat "$work/hyperfine.out" >&2; exit 1; }
  awk -F, -v view="$view" -v cgroups="$(find "$memory" -type d | wc -l)" '
    NR == 2 { other = $2 } NR == 3 {
    printf "%-24s %5d memory cgroups: other %7.2f ms, this %7.2f ms, ratio %.3f\n",
           view, cgroups, other * 1000, $2 * 1000, $2 / other }' "$work/times.csv"
}

for view in "--logic run --by cgroup" "--logic summary"; do compare "$view"; done
# 40 slices of 50 services each, as a host with many units has them.
mkdir "$made"
for slice in $(seq 1 40); do
  mkdir "$made/s$slice.slice"
  for unit in $(seq 1 49); do mkdir "$made/s$slice.slice/u$unit.service"; done
done
for view in "--logic run --by cgroup" "--logic summary"; do compare "$view"; done
echo "(ratio: this build's mean time / the other's in the same hyperfine run; goals <= 1.1 for --by cgroup, <= 1.05 for the summary)"
