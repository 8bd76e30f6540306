#!/usr/bin/env bash
# `cmake --install` into a staging directory lays out exactly these files and modes, under
# any prefix.  Usage: install_tree.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

expected() {
  local p=$1
  cat <<LIST
-rwxr-xr-x $p/bin/pagelore
-rw-r--r-- $p/lib/pagelore/pagelore-gui.so
-rw-r--r-- $p/lib/systemd/system/pagelore-metrics.service
-rw-r--r-- $p/lib/systemd/system/pagelore-metrics.timer
-rw-r--r-- $p/lib/systemd/system/pagelore-record.service
-rw-r--r-- $p/lib/systemd/system/pagelore-record.timer
-rw-r--r-- $p/share/applications/pagelore.desktop
-rw-r--r-- $p/share/bash-completion/completions/pagelore
-rw-r--r-- $p/share/doc/pagelore/README.md
-rw-r--r-- $p/share/doc/pagelore/copyright
-rw-r--r-- $p/share/doc/pagelore/pagelore.schema.json
-rw-r--r-- $p/share/icons/hicolor/48x48/apps/pagelore.png
-rw-r--r-- $p/share/icons/hicolor/scalable/apps/pagelore.svg
-rw-r--r-- $p/share/man/man1/pagelore.1
-rw-r--r-- $p/share/pagelore/prometheus/pagelore.rules.yml
LIST
}

status=0
for prefix in /usr/local /opt/pagelore; do
  rm -rf "${stage:?}"/*
  (umask 022 && DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null)
  # Every directory the install made is 0755; the files are listed with their modes.
  bad_dirs=$(find "$stage" -mindepth 1 -type d ! -perm 0755 -printf '%M %P\n')
  if [[ -n $bad_dirs ]]; then
    echo "directories not 0755 under $prefix:"$'\n'"$bad_dirs"
    status=1
  fi
  actual=$(find "$stage" ! -type d -printf '%M /%P\n' | sort -k2)
  if ! diff <(expected "$prefix") <(echo "$actual"); then
    echo "install tree under $prefix differs (< expected, > installed)"
    status=1
  fi
  # What is installed is what the source tree holds.
  for f in pagelore.1 pagelore.desktop pagelore.svg copyright pagelore.schema.json; do
    installed=$(find "$stage" -name "$f" -print -quit)
    cmp -s "$installed" "$(dirname "$0")/../../packaging/$f" || { echo "$f differs"; status=1; }
  done
  cmp -s "$stage$prefix/bin/pagelore" "$build/pagelore" || { echo "binary differs"; status=1; }
  # The installed program finds its installed GUI module: the GUI gets as far as the display.
  gui_err=$(DISPLAY=/proc/self/no-x-server:0 "$stage$prefix/bin/pagelore" 2>&1 >/dev/null) && gui_rc=0 || gui_rc=$?
  [[ $gui_rc == 1 && $gui_err == "pagelore: cannot open display" ]] ||
    { echo "installed GUI under $prefix: status $gui_rc, $gui_err"; status=1; }
  # The timer's service runs the binary this install put in place.
  exec_line=$(grep '^ExecStart=' "$stage$prefix/lib/systemd/system/pagelore-metrics.service" || true)
  [[ $exec_line == "ExecStart=$prefix/bin/pagelore --logic metrics "* ]] ||
    { echo "service under $prefix runs: $exec_line"; status=1; }
done
exit $status
