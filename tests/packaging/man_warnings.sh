#!/usr/bin/env bash
# The manual formats without a word from man or troff, in the C locale (an ASCII device, where
# the trend arrows take their ASCII forms) and in a UTF-8 one.  Usage: man_warnings.sh MANPAGE
set -euo pipefail
manpage=$1
command -v man >/dev/null || { echo "SKIP: man is not installed (Debian package man-db)"; exit 77; }
status=0
for locale in C C.UTF-8; do
  said=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)
  if [[ -n $said ]]; then
    printf 'FAIL: LC_ALL=%s man --warnings says:\n%s\n' "$locale" "$said"
    status=1
  fi
done
# The example row with its arrow as the GUI draws it.
if ! LC_ALL=C MANWIDTH=80 man -l "$manpage" 2>/dev/null | grep -qF '524288 kB ^ +131072 kB'; then
  echo "FAIL: the C locale shows no ASCII arrow in the example report"
  status=1
fi
exit $status
