#!/usr/bin/env bash
# Fuzzes every parser of outside input: builds the harnesses of fuzz/ with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/ and runs each for SECONDS
# (default 60), at most FUZZ_JOBS (4) at a time; FUZZ_RUNS=N stops each after N runs instead.
#
#   bash scripts/fuzz.sh [SECONDS [NAME...]]
#
# NAMEs pick harnesses (all by default), started in the order given.
# Each harness starts from its seeds in fuzz/corpus/<name>/ and keeps what it finds new in
# build-fuzz/corpus/<name>/; FUZZ_MERGE=1 adds to the seeds only the inputs that reach code
# the seeds do not (edges, not hit counts, so the seeds stay a few dozen files). A
# fault is kept as build-fuzz/crashes/<name>/crash-* : replay it with
# build/fuzz/fuzz_<name> FILE (or the libFuzzer binary), then add it to the seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))
dir=build-fuzz
# The harnesses that read files write their scratch files here: tmpfs when there is one.
[[ -z ${TMPDIR:-} && -w /dev/shm ]] && export TMPDIR=/dev/shm
export FUZZ_DIR=$dir FUZZ_SECONDS=$seconds FUZZ_RUNS=${FUZZ_RUNS:--1}

names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
  for seeds in fuzz/corpus/*/; do names+=("$(basename "$seeds")"); done
fi
targets=()
for name in "${names[@]}"; do targets+=("fuzz_$name"); done

cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELORE_FUZZ=ON >/dev/null
cmake --build "$dir" -j "${FUZZ_JOBS:-4}" --target "${targets[@]}"

fuzz_one() {
  local name=$1
  mkdir -p "$FUZZ_DIR/corpus/$name" "$FUZZ_DIR/crashes/$name" "$FUZZ_DIR/logs"
  # The harnesses' own output (usage texts, log rows) would only drown the fuzzer's.
  "$FUZZ_DIR/fuzz/fuzz_$name" -max_total_time="$FUZZ_SECONDS" -runs="$FUZZ_RUNS" \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$FUZZ_DIR/crashes/$name/" \
    "$FUZZ_DIR/corpus/$name" "fuzz/corpus/$name" >"$FUZZ_DIR/logs/$name.log" 2>&1 || true
}
export -f fuzz_one
printf '%s\n' "${names[@]}" | xargs -P "${FUZZ_JOBS:-4}" -I{} bash -c 'fuzz_one {}'

found=0
for name in "${names[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/logs/$name.log" | tail -1)
  crashes=$(find "$dir/crashes/$name" -type f | wc -l)
  printf '%-16s %12s runs  %s faults\n' "$name" "${runs:-?}" "$crashes"
  if [[ $crashes -gt 0 ]]; then
    found=1
    find "$dir/crashes/$name" -type f
  fi
  if [[ ${FUZZ_MERGE:-0} == 1 ]]; then
    "$dir/fuzz/fuzz_$name" -merge=1 -use_counters=0 -close_fd_mask=3 \
      "fuzz/corpus/$name" "$dir/corpus/$name" >>"$dir/logs/$name.log" 2>&1
  fi
done
exit $found
