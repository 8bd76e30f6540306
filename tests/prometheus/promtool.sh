#!/usr/bin/env bash
# promtool with the given arguments, or a skip (77) where Prometheus is not installed.
set -euo pipefail
command -v promtool >/dev/null ||
  { echo "SKIP: promtool is not installed (Debian package prometheus)"; exit 77; }
exec promtool "$@"
