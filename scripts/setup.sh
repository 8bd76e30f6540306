#!/usr/bin/env bash
# Installs what building and testing pagelore needs, and nothing when it is all there.
# `setup.sh build` installs only what building the program needs, so that a first run is quick.
# Without root it only reports what is missing, so a user with the packages can build as themselves.
set -euo pipefail

build_packages=(g++ cmake make libx11-dev libxext-dev libsqlite3-dev)
packages=(
  "${build_packages[@]}" pkg-config clang-format
  clang libclang-rt-14-dev
  libxtst-dev
  libgtest-dev
  xvfb xfonts-base twm xdotool x11-utils
  libpng-dev zlib1g-dev
  hyperfine procps smem sysstat
  prometheus prometheus-node-exporter curl jq iproute2
  python3-jsonschema
  desktop-file-utils dpkg-dev file lintian man-db systemd
  sqlite3 libxml2-utils chromium
)

[[ ${1:-} == build ]] && packages=("${build_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=sudo
  else
    echo "setup: missing packages: ${missing[*]} (run this script as root to install them)" >&2
    exit 1
  fi
else
  SUDO=
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
