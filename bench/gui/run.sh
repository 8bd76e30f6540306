#!/usr/bin/env bash
# The GUI's figures on private Xvfb servers, once with MIT-SHM and once without it
# (-extension MIT-SHM), each as ratios to references measured in the same run:
#   - a full github-dark frame, an Expose and a click on "Scan processes" against one
#     whole-window XCopyArea and one whole-window XGetImage + XPutImage (gui_bench);
#   - start to first frame with github-dark against the default theme (hyperfine rounds);
#   - with +10,000 idle processes on CPUs 0-4: the click, and a session's peak memory.
# Targets: frame at most 1.0x XGetImage+XPutImage; first frame at most 1.5x the default
# theme's; the click at +10,000 processes at most 100 ms on 5 CPUs.
#
#   bash bench/gui/run.sh [BUILD_DIR]    (default: build; needs gui_bench built)
#
# BENCH_EXTRA_PROCESSES changes the +10,000; BENCH_CPUS the CPU list of the busy part;
# BENCH_ROUNDS and BENCH_RUNS the first frame's rounds and runs per round.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
bench=$build/bench/gui/gui_bench
[[ -x $bench ]] || { echo "bench: build first: cmake --build $build --target gui_bench" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing (bash scripts/setup.sh)" >&2; exit 1; }
extra=${BENCH_EXTRA_PROCESSES:-10000}
busy_cpus=${BENCH_CPUS:-0-4}

source bench/sleepers.sh
work=$(mktemp -d)
xvfb=
stop_server() {
  if [[ -n $xvfb ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  xvfb=
}
cleanup() {
  stop_server
  end_sleepers
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Starts Xvfb with extra options and sets DISPLAY once it accepts clients.
start_server() {
  rm -f "$work/number"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset "$@" 3>"$work/number" \
    >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 300); do
    [[ -s $work/number ]] && break
    sleep 0.05
  done
  [[ -s $work/number ]] || { echo "bench: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$work/number")"
}

# Start to first frame, github-dark against the default theme: this host's pace drifts over
# seconds, so the two are timed side by side in several short hyperfine rounds, and the median
# of the rounds' ratios is printed with their range.
first_frame() {
  : >"$work/ratios"
  for _ in $(seq "${BENCH_ROUNDS:-8}"); do
    hyperfine -N --warmup 2 --runs "${BENCH_RUNS:-15}" --export-csv "$work/first.csv" \
      -n dark "$bench --first-frame" -n default "$bench --first-frame --theme default" \
      >/dev/null 2>&1
    awk -F, 'NR == 2 { dark = $2 } NR == 3 { plain = $2 }
      END { printf "%.4f %.3f %.3f\n", dark / plain, dark * 1000, plain * 1000 }' \
      "$work/first.csv" >>"$work/ratios"
  done
  sort -n "$work/ratios" | awk '{ r[NR] = $1; d[NR] = $2; p[NR] = $3 }
    END { m = int((NR + 1) / 2)
          printf "start to first frame   github-dark %.1f ms, default %.1f ms: %.2f x default", d[m], p[m], r[m]
          printf " (median of %d rounds, %.2f to %.2f)\n", NR, r[1], r[NR] }'
}

for shm in on off; do
  args=()
  [[ $shm == off ]] && args=(-extension MIT-SHM)
  start_server "${args[@]}"
  echo "== MIT-SHM $shm ($(ls /proc | grep -c '^[0-9]') processes)"
  "$bench"
  first_frame
  stop_server
done

grow_sleepers "$extra"
for shm in on off; do
  args=()
  [[ $shm == off ]] && args=(-extension MIT-SHM)
  start_server "${args[@]}"
  echo "== MIT-SHM $shm, +$extra processes ($(ls /proc | grep -c '^[0-9]') in all), CPUs $busy_cpus"
  taskset -c "$busy_cpus" "$bench" --seconds 2 | grep -E 'reference|click'
  kb=$( { /usr/bin/time -f %M taskset -c "$busy_cpus" "$bench" --click-once >/dev/null; } 2>&1 | tail -n 1)
  awk -v kb="$kb" 'BEGIN { printf "peak memory, start + one click   %.1f MB\n", kb / 1024 }'
  stop_server
done
