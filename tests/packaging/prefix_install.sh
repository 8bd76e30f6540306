#!/usr/bin/env bash
# A build of its own, configured for a prefix inside WORK_DIR, installed there; its binary
# copied elsewhere still opens the window, with the module from the library directory it was
# configured for, and without that module says where it looked. As root the build runs where
# gtest and the XTest headers cannot be seen, as on a machine with only the build packages:
# a plain configure then says in one line that the tests are off, and the program builds.
# Usage: prefix_install.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1 dir=$2
command -v Xvfb >/dev/null || { echo "SKIP: no Xvfb here (scripts/setup.sh)"; exit 77; }
rm -rf "$dir"
mkdir -p "$dir"
prefix=$dir/prefix build=$dir/build
status=0
fail() { echo "FAIL: $*"; status=1; }

configure_and_build() {
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  cmake --build "$build" -j "${JOBS:-4}" >/dev/null
}
if [[ $(id -u) == 0 ]] && command -v unshare >/dev/null; then
  # Copies of the headers' folders without what the tests need, mounted over the real ones
  # in a mount namespace of the build's own.
  mkdir "$dir/empty" "$dir/extensions"
  cp -a /usr/include/X11/extensions/. "$dir/extensions/"
  rm -f "$dir"/extensions/XTest.h
  hidden=(/usr/include/gtest "/usr/lib/$(gcc -print-multiarch)/cmake/GTest")
  export -f configure_and_build
  export src build prefix dir
  out=$(unshare --mount -- bash -euc '
    for d in "$@"; do [[ ! -d $d ]] || mount --bind "$dir/empty" "$d"; done
    mount --bind "$dir/extensions" /usr/include/X11/extensions
    configure_and_build' bash "${hidden[@]}" 2>&1) || { echo "$out"; exit 1; }
  said=$(grep -E '^-- Tests|CMake (Error|Warning)' <<<"$out" || true)
  want="-- Tests off: they need libgtest-dev, libxtst-dev (bash scripts/setup.sh installs them)"
  [[ $said == "$want" ]] || fail "the configure said:"$'\n'"$said"$'\n'"not: $want"
  [[ ! -e $build/tests ]] || fail "tests were configured without their packages"
else
  echo "(not root: the build sees every package, and is told to leave the tests out)"
  configure_and_build -DPAGELORE_BUILD_TESTS=OFF >/dev/null
fi
cmake --install "$build" >/dev/null

elsewhere=$dir/elsewhere
mkdir "$elsewhere"
cp "$prefix/bin/pagelore" "$elsewhere/pagelore"
module=$(find "$prefix" -name pagelore-gui.so)
[[ -f $module ]] || { echo "FAIL: the install has no pagelore-gui.so"; exit 1; }
# The module's directory below the prefix, e.g. lib/pagelore.
below=${module#"$prefix"/}
below=${below%/*}

# A private X server; it writes its display number once it takes clients.
mkfifo "$dir/displayfd"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$dir/displayfd" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
read -r display <"$dir/displayfd" || true
[[ -n $display ]] || { echo "FAIL: Xvfb did not start"; exit 1; }

shot=$dir/shot.png
out=$(cd "$dir" && DISPLAY=:$display "$elsewhere/pagelore" --screenshot "$shot" 2>&1 >/dev/null) ||
  fail "the copied binary's window: $out"
[[ $out == "screenshot written to $shot" ]] || fail "the copied binary said: $out"
[[ $(head -c 8 "$shot" | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] ||
  fail "no PNG written by the copied binary's window"

# Without the module, the places it was looked for, the configured directory last.
mv "$module" "$module.away"
out=$(DISPLAY=:$display "$elsewhere/pagelore" 2>&1) && rc=0 || rc=$?
want="pagelore: the window needs pagelore-gui.so (package pagelore-gui), not found in $elsewhere,"
want+=" $dir/$below or $prefix/$below; the console report works without it"
want+=" (pagelore --logic run)"
[[ $rc == 1 && $out == "$want" ]] || fail "without its module (status $rc): $out"
mv "$module.away" "$module"
exit $status
