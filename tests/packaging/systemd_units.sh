#!/usr/bin/env bash
# The installed systemd units pass `systemd-analyze verify` (in a root that holds this
# machine's units and the installed pagelore) and their hardening rates OK or better.
# Usage: systemd_units.sh BUILD_DIR
set -euo pipefail
build=$1
command -v systemd-analyze >/dev/null || { echo "SKIP: no systemd-analyze here"; exit 77; }
[[ -f /usr/lib/systemd/system/sysinit.target ]] ||
  { echo "SKIP: this machine has no systemd units to verify against"; exit 77; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

mkdir -p "$root/usr/lib/systemd" && ln -s usr/lib "$root/lib"
cp -a /usr/lib/systemd/system "$root/usr/lib/systemd/"
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null || exit 1
units=("$root"/usr/lib/systemd/system/pagelore-{metrics,record}.{service,timer})

status=0
# The manual is checked on its own; here it is not installed where man looks.
out=$(systemd-analyze verify --root="$root" --man=no "${units[@]}" 2>&1) || status=1
if [[ -n $out || $status -ne 0 ]]; then
  echo "FAIL: systemd-analyze verify:"$'\n'"$out"
  status=1
fi
for service in pagelore-metrics.service pagelore-record.service; do
  overall=$(systemd-analyze security --offline=yes --root="$root" "$service" 2>&1 |
    grep 'Overall exposure level' || true)
  if ! grep -qE ' (OK|SAFE) ' <<<"$overall"; then
    echo "FAIL: hardening of $service: ${overall:-no rating}"
    status=1
  fi
  echo "$service: ${overall:-}"
done
exit $status
