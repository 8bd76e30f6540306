#!/usr/bin/env bash
# The activity report's cost, in two parts.
#  1. One hyperfine run with 10,000 extra idle processes and 3 processes in swap: one
#     `--logic activity` report against the plain report `--logic run`. The interval is 1 ms, so
#     the time is the two readings and the report, not the wait. Target: at most 2.2x.
#  2. With about 1,000 processes in swap (2 holders of the tests' swap fixture with 499
#     children each), one report over 5 s beside `pidstat -r 5 1` and `atop 5 1` over the same
#     seconds: the CPU time (user + system) each took.
#
#   bash bench/console/activity.sh [BUILD_DIR]    (default: build; needs pagelore and
#                                                  tests/swap_lab built, and root for the holders)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
pagelore=$build/pagelore
extra=${BENCH_EXTRA_PROCESSES:-10000}
source bench/console/common.sh
bench_begin "$pagelore"

need_swap_holders 3 8
grow_sleepers "$extra"
echo "bench: $(ls /proc | grep -c '^[0-9]') processes ($extra of them started here)" >&2
hyperfine -N --warmup 5 --runs "${BENCH_RUNS:-30}" --export-csv "$work/times.csv" \
  -n report "$pagelore --logic run" \
  -n activity "$pagelore --logic activity --interval 0.001" >"$work/hyperfine.out" 2>&1 ||
  { cat "$work/hyperfine.out" >&2; exit 1; }
awk -F, -v extra="$extra" 'NR == 2 { report = $2 } NR == 3 { activity = $2 }
  END { printf "%d idle, 3 in swap: report %.2f ms, activity %.2f ms: %.3f x (target <= 2.2)\n", extra,
        report * 1000, activity * 1000, activity / report }' "$work/times.csv"
# The holders first: the sleepers' wait would wait for the lab too.
stop_swap_holders
end_sleepers

need_swap_holders 2 8 499
holders=$("$pagelore" --logic run -n 0 | sed 's/.*(\([0-9]*\) processes.*/\1/')
# The CPU time of a command, from the kernel's accounting of the child once it has ended.
cpu_of() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.3f" % (r.ru_utime + r.ru_stime))' "$@"
}
declare -A cpu
# Waited for by pid: a plain wait would wait for the swap holders too.
samplers=()
cpu_of "$pagelore" --logic activity --interval 5 -n 1000 >"$work/cpu.pagelore" &
samplers+=($!)
if command -v pidstat >/dev/null; then cpu_of pidstat -r 5 1 >"$work/cpu.pidstat" & samplers+=($!); fi
if command -v atop >/dev/null; then cpu_of atop 5 1 >"$work/cpu.atop" & samplers+=($!); fi
wait "${samplers[@]}"
for tool in pagelore pidstat atop; do
  [[ -s $work/cpu.$tool ]] && cpu[$tool]=$(cat "$work/cpu.$tool") || cpu[$tool]=missing
done
echo "$holders in swap, one 5 s interval, CPU seconds: pagelore activity ${cpu[pagelore]}," \
  "pidstat -r ${cpu[pidstat]}, atop ${cpu[atop]}"
