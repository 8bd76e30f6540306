#!/usr/bin/env bash
# The package's postrm (the very file the package ships) purges whatever stands where the
# service writes its figures: the regular file it wrote is removed, anything else is left with
# a line saying so, and purge succeeds. It runs in a mount namespace of its own, with empty
# file systems over /var/lib and /etc/systemd, so that neither the figures nor the enable
# state of this machine are touched.
# Usage: postrm_purge.sh POSTRM
set -euo pipefail
postrm=$(realpath "$1")
textfile=/var/lib/prometheus/node-exporter/pagelore.prom
if [[ ${2:-} != --inside ]]; then
  [[ $(id -u) == 0 ]] || { echo "SKIP: a mount namespace of its own needs root"; exit 77; }
  command -v unshare >/dev/null || { echo "SKIP: no unshare here"; exit 77; }
  exec unshare --mount --propagation private -- bash "$0" "$postrm" --inside
fi
mount -t tmpfs tmpfs /var/lib
[[ ! -d /etc/systemd ]] || mount -t tmpfs tmpfs /etc/systemd

status=0
fail() { echo "FAIL: $*"; status=1; }
# case: what stands at the textfile; what purge says on standard error; whether it is gone.
left="pagelore: left $textfile in place: it is"
while IFS='|' read -r what said gone; do
  rm -rf /var/lib/prometheus /var/lib/elsewhere
  mkdir -p /var/lib/prometheus/node-exporter /var/lib/elsewhere
  echo 'pagelore_swap_bytes 1' >/var/lib/elsewhere/figures.prom
  case $what in
    file) echo 'pagelore_swap_bytes 1' >"$textfile" ;;
    directory) mkdir "$textfile" && touch "$textfile/kept" ;;
    link) ln -s /var/lib/elsewhere/figures.prom "$textfile" ;;
    dangling) ln -s /var/lib/elsewhere/none.prom "$textfile" ;;
    fifo) mkfifo "$textfile" ;;
  esac
  # As dpkg runs it, which deb-systemd-helper checks.
  err=$(DPKG_MAINTSCRIPT_PACKAGE=pagelore DPKG_MAINTSCRIPT_NAME=postrm timeout 60 "$postrm" purge \
    2>&1 >/dev/null) && rc=0 || rc=$?
  [[ $rc == 0 ]] || fail "$what: postrm purge exited $rc: $err"
  [[ $err == "${said:+$left }$said" ]] || fail "$what: postrm purge said: $err"
  if [[ $gone == yes ]]; then
    [[ ! -e $textfile && ! -L $textfile ]] || fail "$what: $textfile is still there"
  else
    [[ -e $textfile || -L $textfile ]] || fail "$what: $textfile was removed"
  fi
  [[ $what != directory || -f $textfile/kept ]] || fail "directory: its contents went"
  [[ -f /var/lib/elsewhere/figures.prom ]] || fail "$what: the file a link named went"
done <<'CASES'
nothing||yes
file||yes
directory|not a regular file|no
fifo|not a regular file|no
link|a symbolic link|no
dangling|a symbolic link|no
CASES
exit $status
