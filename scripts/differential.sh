#!/usr/bin/env bash
# Runs every console view of two builds of pagelore over the same process tables and compares
# what they print, their exit status and the caches they leave, byte for byte: a change that
# should change no output shows "same" on every line.
#
#   bash scripts/differential.sh OTHER_PAGELORE [THIS_PAGELORE]   (default: build/pagelore)
#
# The tables: a fixture tree bound over /proc in a mount namespace of its own (as root; names
# with blanks, escapes, control bytes and bidirectional controls, processes without a rollup
# or a Name: line), then the host's own, with the tests' swap fixture holding swap where it is
# built (build/tests/swap_lab) and this is root.
# Exit status 1 when any view differs.
set -euo pipefail
cd "$(dirname "$0")/.."
other=$(realpath "$1")
this=$(realpath "${2:-build/pagelore}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

views=()
for view in "" "-n 3" "--trend" "--trend -n 2" "--selftest" "--json" "--json --trend" "--pss" \
  "--pss --trend" "--pss --json" "--by cgroup" "--by user" "--by name" "--by name --trend" \
  "--by cgroup --trend -n 1" "--by user --json" "--by name --pss" "--by cgroup --pss --json"; do
  views+=("--logic run $view")
done
views+=("--logic summary" "--logic summary --json" "--logic metrics" "--logic metrics --pss -n 3"
  "--logic mock")

# A fixture process: pid, Name: as the kernel writes it, VmSwap kB ("" none), uid, cgroup
# line ("" no file), SwapPss kB ("" no rollup).
add() {
  local dir=$work/proc/$1
  mkdir -p "$dir"
  {
    [[ $2 == "-" ]] || printf 'Name:\t%s\n' "$2"
    printf 'State:\tS (sleeping)\nUid:\t%s\t%s\t%s\t%s\n' "$4" "$4" "$4" "$4"
    [[ -z $3 ]] || printf 'VmSwap:\t%s kB\n' "$3"
  } >"$dir/status"
  [[ -z $5 ]] || printf '%s\n' "$5" >"$dir/cgroup"
  [[ -z $6 ]] || printf 'Rss: 4 kB\nSwapPss: %s kB\n' "$6" >"$dir/smaps_rollup"
}

fixture() {
  add 101 postgres 3000 0 "0::/system.slice/postgresql.service" 1200
  add 102 postgres 2000 0 "0::/system.slice/postgresql.service" 900
  add 103 "web worker" 2500 65534 "0::/system.slice/nginx.service" ""
  add 104 "bs\\\\back" 700 1 "0::/user.slice/u.slice" 700
  add 105 "nl\\nx" 600 1 "0::/user.slice/u.slice" 0
  add 106 $'a\xe2\x80\xaetxt.exe' 500 0 "0::/" 500
  add 107 $'\x1b]0;x\a' 100 0 "0::/evil" 100
  add 108 "?" 50 0 "0::/q" 50
  add 109 - 40 0 "0::/noname" 40
  add 110 idle 0 0 "0::/" ""
  printf 'SwapTotal: 8388604 kB\nSwapFree: 8000000 kB\nSwapCached: 1024 kB\n' >"$work/proc/meminfo"
  printf 'Filename\tType\tSize\tUsed\tPriority\n/swapfile file 8388604 388604 -2\n' \
    >"$work/proc/swaps"
  mkdir -p "$work/proc/pressure"
  printf 'some avg10=0.00 avg60=0.00 avg300=0.75 total=1\nfull avg10=0.00 avg60=0.00 avg300=0.74 total=1\n' \
    >"$work/proc/pressure/memory"
}

differ=0
# compare LABEL VIEW [unshare...]: one view of both builds, each with caches of its own that
# it keeps from view to view, in one HOME path so that the texts naming it agree.
compare() {
  local label=$1 view=$2
  shift 2
  local side binary
  for side in other this; do
    binary=$other
    [[ $side == this ]] && binary=$this
    mkdir -p "$work/home-$label-$side"
    mv "$work/home-$label-$side" "$work/home"
    # shellcheck disable=SC2086
    (cd "$work" && env -u DISPLAY HOME="$work/home" "$@" "$binary" $view \
      >"$work/out-$side" 2>"$work/err-$side"; echo "status $?" >>"$work/err-$side") || true
    # The scan's own duration is the one figure that may differ.
    sed -i 's/^pagelore_scan_duration_seconds .*/pagelore_scan_duration_seconds -/' "$work/out-$side"
    find "$work/home" -type f -printf '%P\n' | sort | while read -r f; do
      printf '%s\n' "$f"
      cat "$work/home/$f"
    done >"$work/cache-$side"
    mv "$work/home" "$work/home-$label-$side"
  done
  if cmp -s "$work/out-other" "$work/out-this" && cmp -s "$work/err-other" "$work/err-this" &&
    cmp -s "$work/cache-other" "$work/cache-this"; then
    echo "same: $label $view"
  else
    echo "DIFFERS: $label $view"
    diff "$work/out-other" "$work/out-this" | head -5 || true
    diff "$work/err-other" "$work/err-this" | head -5 || true
    diff "$work/cache-other" "$work/cache-this" | head -5 || true
    differ=1
  fi
}

fixture
for view in "${views[@]}"; do
  compare fixture "$view" unshare -m sh -c 'mount --bind "$0" /proc && exec "$@"' "$work/proc"
done
lab=$(dirname "$this")/tests/swap_lab
if [[ $(id -u) -eq 0 && -x $lab ]]; then
  "$lab" 3 16 1 >"$work/lab" 2>&1 &
  lab_pid=$!
  trap 'kill $lab_pid 2>/dev/null; wait $lab_pid 2>/dev/null; rm -rf "$work"' EXIT
  while kill -0 $lab_pid 2>/dev/null && ! grep -qx ready "$work/lab"; do sleep 0.1; done
fi
for view in "${views[@]}"; do compare host "$view"; done
exit $differ
