#!/usr/bin/env bash
# The two Debian packages on this machine, as root: installed with apt-get, the metrics timer
# enabled with systemctl (which needs no running systemd for that), the figures written where
# the service writes them, then removed and purged. Nothing may be left: no unit, no link, no
# enable state, no textfile; and a copy of the installed binary finds the installed module.
# This changes the real dpkg database, so runs on one machine take turns (flock), and a
# machine that already has pagelore, or a pagelore.prom, is left alone (skip). It runs in CI
# (CI=true) and where PAGELORE_TEST_PACKAGES=1 asks for it, on a machine to throw away.
# Usage: package_install.sh PACKAGE_DIR (where package_test.sh built them)
set -euo pipefail
dir=$1
if [[ ${CI:-} != true && ${PAGELORE_TEST_PACKAGES:-} != 1 ]]; then
  echo "SKIP: installs and purges the packages in this machine's dpkg database;" \
    "PAGELORE_TEST_PACKAGES=1 asks for that"
  exit 77
fi
[[ $(id -u) == 0 ]] || { echo "SKIP: installing packages needs root"; exit 77; }
for tool in apt-get dpkg-query systemctl deb-systemd-helper flock; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool here"; exit 77; }
done
version=$(sed -n '1s/^pagelore (\([^)]*\)).*/\1/p' "$(dirname "$0")/../../packaging/changelog")
arch=$(dpkg --print-architecture)
headless=$dir/pagelore_${version}_${arch}.deb
gui=$dir/pagelore-gui_${version}_${arch}.deb
[[ -f $headless && -f $gui ]] || { echo "FAIL: no packages in $dir"; exit 1; }

exec 9>/run/lock/pagelore-package-test.lock
flock 9
textfile_dir=/var/lib/prometheus/node-exporter
textfile=$textfile_dir/pagelore.prom
# "un" or nothing: dpkg has no trace of the package.
dpkg_state() { dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | tr -d ' ' || true; }
for package in pagelore pagelore-gui; do
  if [[ ! $(dpkg_state "$package") =~ ^(un)?$ ]]; then
    echo "SKIP: $package is known to dpkg here; this test would change it"
    exit 77
  fi
done
[[ ! -e $textfile ]] || { echo "SKIP: $textfile exists; this test would remove it"; exit 77; }

work=$(mktemp -d)
made=()
for d in /var/lib/prometheus "$textfile_dir"; do [[ -d $d ]] || made=("$d" "${made[@]}"); done
apt() { apt-get -o DPkg::Lock::Timeout=600 -y -q "$@" >>"$work/apt.log" 2>&1; }
cleanup() {
  apt purge pagelore-gui pagelore || true
  for d in "${made[@]}"; do rmdir "$d" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
# What systemd, deb-systemd-helper and node_exporter see of pagelore.
traces() {
  find /etc/systemd /var/lib/systemd/deb-systemd-helper-enabled \
    /var/lib/systemd/deb-systemd-helper-masked /lib/systemd/system /usr/lib/systemd/system \
    -name '*pagelore*' 2>/dev/null | sort
  [[ ! -e $textfile ]] || echo "$textfile"
}
before=$(traces)

apt install "$headless" "$gui" || { cat "$work/apt.log"; exit 1; }
for package in pagelore pagelore-gui; do
  [[ $(dpkg-query -W -f='${Status} ${Version}' "$package") == "install ok installed $version" ]] ||
    fail "$package is not installed at $version"
done
# A copy of the installed program: the window's module comes from the configured directory.
cp /usr/bin/pagelore "$work/pagelore"
gui_err=$(DISPLAY=/proc/self/no-x-server:0 "$work/pagelore" 2>&1 >/dev/null) && gui_rc=0 || gui_rc=$?
[[ $gui_rc == 1 && $gui_err == "pagelore: cannot open display" ]] ||
  fail "copied installed binary: status $gui_rc, $gui_err"

wants=/etc/systemd/system/timers.target.wants/pagelore-metrics.timer
systemctl enable pagelore-metrics.timer >>"$work/apt.log" 2>&1 || fail "systemctl enable failed"
[[ -L $wants ]] || fail "enabling the timer made no $wants"
mkdir -p "$textfile_dir"
/usr/bin/pagelore --logic metrics --textfile "$textfile_dir" || fail "the service's command failed"
[[ -s $textfile ]] || fail "no $textfile written"
record_wants=/etc/systemd/system/timers.target.wants/pagelore-record.timer
systemctl enable pagelore-record.timer >>"$work/apt.log" 2>&1 || fail "systemctl enable failed"
[[ -L $record_wants ]] || fail "enabling the record timer made no $record_wants"
/usr/bin/pagelore --logic record || fail "the record service's command failed"
[[ -s /var/lib/pagelore/history.sqlite3 ]] || fail "no swap history written"

apt remove pagelore-gui pagelore || { cat "$work/apt.log"; exit 1; }
[[ $(dpkg_state pagelore) == rc ]] || fail "pagelore after remove: $(dpkg_state pagelore)"
[[ ! -e $wants && ! -L $wants ]] || fail "remove left the timer enabled: $wants"
[[ ! -e /lib/systemd/system/pagelore-metrics.timer ]] || fail "remove left the timer unit"
[[ ! -e $record_wants && ! -L $record_wants ]] || fail "remove left the record timer enabled"

apt purge pagelore || { cat "$work/apt.log"; exit 1; }
[[ $(dpkg_state pagelore) =~ ^(un)?$ ]] || fail "pagelore after purge: $(dpkg_state pagelore)"
[[ ! -e /var/lib/pagelore ]] || fail "purge left /var/lib/pagelore"
after=$(traces)
[[ $after == "$before" ]] ||
  fail "purge left behind:"$'\n'"$(comm -13 <(echo "$before") <(echo "$after"))"
exit $status
