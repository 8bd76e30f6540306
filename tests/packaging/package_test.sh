#!/usr/bin/env bash
# Builds the two Debian packages in their own folder (under a tight umask, which must not show)
# and checks them the way Debian would: lintian, desktop-file-validate, the manual's rendering,
# the control fields (no X library for pagelore, the exact version of it for pagelore-gui),
# the maintainer scripts, the hardening of the binary and the module, and the exact contents.
# Usage: package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR
set -euo pipefail
src=$1 dir=$2
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-buildflags lintian desktop-file-validate man readelf; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh)"; exit 77; }
done
status=0
fail() { echo "FAIL: $*"; status=1; }

built=$(umask 077 && JOBS=${JOBS:-4} bash "$src/scripts/package.sh" "$dir" 2>&1) ||
  { echo "FAIL: scripts/package.sh:"$'\n'"$built"; exit 1; }
version=$(sed -n '1s/^pagelore (\([^)]*\)).*/\1/p' "$src/packaging/changelog")
arch=$(dpkg --print-architecture)
headless=$dir/pagelore_${version}_${arch}.deb
gui=$dir/pagelore-gui_${version}_${arch}.deb
[[ $(tail -2 <<<"$built" | sort) == "$gui"$'\n'"$headless" ]] ||
  { echo "FAIL: scripts/package.sh made, as its last lines say:"$'\n'"$(tail -2 <<<"$built")"; exit 1; }

# lintian: no error, no warning; info tags are shown.
lint=$(lintian --pedantic --info --display-info "$headless" "$gui" 2>&1 | grep -v '^running with root privileges' || true)
echo "lintian:"$'\n'"${lint:-(nothing)}"
grep -qE '^[EW]: ' <<<"$lint" && fail "lintian reports errors or warnings"

# Control fields.
field() { dpkg-deb -f "$1" "$2"; }
for deb in "$headless" "$gui"; do
  name=$(basename "$deb")
  [[ $(field "$deb" Package) == "${name%%_*}" && $(field "$deb" Version) == "$version" ]] ||
    fail "$name: name or version"
  [[ -n $(field "$deb" Maintainer) ]] || fail "$name: no Maintainer"
  [[ $(field "$deb" Description | wc -l) -ge 3 ]] || fail "$name: no long description"
  echo "$name Depends: $(field "$deb" Depends)"
done
[[ $(field "$headless" Section) == utils && $(field "$gui" Section) == x11 ]] ||
  fail "Sections are '$(field "$headless" Section)' and '$(field "$gui" Section)'"
# A headless server installs pagelore without any X library.
depends=$(field "$headless" Depends)
grep -qE '(^|, )libc6( |,|$)' <<<"$depends" || fail "pagelore's Depends lack libc6: $depends"
grep -qiE 'libx|x11' <<<"$depends" && fail "pagelore depends on X: $depends"
grep -qE '(^|, )libsqlite3-0( |,|$)' <<<"$depends" || fail "pagelore's Depends lack libsqlite3-0: $depends"
depends=$(field "$gui" Depends)
[[ $depends == "pagelore (= $version), "* ]] ||
  fail "pagelore-gui does not depend on pagelore at its own version: $depends"
for lib in libx11-6 libxext6; do
  grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "pagelore-gui's Depends lack $lib: $depends"
done
# The module was in pagelore itself until the split.
for relation in Breaks Replaces; do
  [[ $(field "$gui" $relation) == "pagelore (<< 1.0.0-2)" ]] ||
    fail "pagelore-gui's $relation: $(field "$gui" $relation)"
done

# The exact contents, with modes and owners.
expected_headless=$(cat <<'LIST'
drwxr-xr-x root/root ./lib/
drwxr-xr-x root/root ./lib/systemd/
drwxr-xr-x root/root ./lib/systemd/system/
-rw-r--r-- root/root ./lib/systemd/system/pagelore-metrics.service
-rw-r--r-- root/root ./lib/systemd/system/pagelore-metrics.timer
-rw-r--r-- root/root ./lib/systemd/system/pagelore-record.service
-rw-r--r-- root/root ./lib/systemd/system/pagelore-record.timer
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/pagelore
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/bash-completion/
drwxr-xr-x root/root ./usr/share/bash-completion/completions/
-rw-r--r-- root/root ./usr/share/bash-completion/completions/pagelore
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/pagelore/
-rw-r--r-- root/root ./usr/share/doc/pagelore/README.md
-rw-r--r-- root/root ./usr/share/doc/pagelore/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/pagelore/copyright
-rw-r--r-- root/root ./usr/share/doc/pagelore/pagelore.schema.json
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/pagelore.1.gz
drwxr-xr-x root/root ./usr/share/pagelore/
drwxr-xr-x root/root ./usr/share/pagelore/prometheus/
-rw-r--r-- root/root ./usr/share/pagelore/prometheus/pagelore.rules.yml
LIST
)
expected_gui=$(cat <<'LIST'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/x86_64-linux-gnu/
drwxr-xr-x root/root ./usr/lib/x86_64-linux-gnu/pagelore/
-rw-r--r-- root/root ./usr/lib/x86_64-linux-gnu/pagelore/pagelore-gui.so
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/applications/
-rw-r--r-- root/root ./usr/share/applications/pagelore.desktop
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/pagelore-gui/
-rw-r--r-- root/root ./usr/share/doc/pagelore-gui/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/pagelore-gui/copyright
drwxr-xr-x root/root ./usr/share/icons/
drwxr-xr-x root/root ./usr/share/icons/hicolor/
drwxr-xr-x root/root ./usr/share/icons/hicolor/48x48/
drwxr-xr-x root/root ./usr/share/icons/hicolor/48x48/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/pagelore.png
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/pagelore.svg
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/pagelore-gui
LIST
)
for deb in "$headless" "$gui"; do
  [[ $deb == "$headless" ]] && expected=$expected_headless || expected=$expected_gui
  listing=$(dpkg-deb -c "$deb")
  echo "dpkg-deb -c $(basename "$deb"):"$'\n'"$listing"
  diff <(echo "$expected") <(awk '{ print $1, $2, $6 }' <<<"$listing" | sort -k3) ||
    fail "$(basename "$deb") contents differ (< expected, > packaged)"
done

# The maintainer scripts are pagelore's (the units' cleanup), executable; pagelore-gui has none.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -e "$headless" "$tree/control"
for script in postinst prerm postrm; do
  [[ -x $tree/control/$script ]] && cmp -s "$tree/control/$script" "$src/packaging/deb/$script" ||
    fail "pagelore's $script is not packaging/deb/$script, executable"
done
dpkg-deb -e "$gui" "$tree/gui-control"
[[ $(ls "$tree/gui-control") == $'control\nmd5sums' ]] ||
  fail "pagelore-gui's control area holds: $(ls "$tree/gui-control" | tr '\n' ' ')"

# What the files say.
dpkg-deb -x "$headless" "$tree"
dpkg-deb -x "$gui" "$tree"
out=$(desktop-file-validate "$tree/usr/share/applications/pagelore.desktop" 2>&1 || true)
[[ -z $out ]] || fail "desktop-file-validate: $out"
out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
  "$tree/usr/share/man/man1/pagelore.1.gz" 2>&1 >/dev/null || true)
[[ -z $out ]] || fail "the manual renders with warnings: $out"
zcat "$tree/usr/share/man/man1/pagelore.1.gz" | cmp -s - "$src/packaging/pagelore.1" ||
  fail "the packaged manual is not packaging/pagelore.1"

# The binary and its GUI module: stripped, position independent (the binary a PIE), full
# relro, stack protector, fortified calls.
bin=$tree/usr/bin/pagelore
module=$tree/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/pagelore/pagelore-gui.so
for elf in "$bin" "$module"; do
  name=${elf#"$tree"}
  # Each listing read whole first: a grep -q that stops early would cut off its writer.
  sections=$(readelf -S "$elf") header=$(readelf -h "$elf") dynamic=$(readelf -d "$elf")
  segments=$(readelf -lW "$elf") symbols=$(readelf --dyn-syms -W "$elf")
  grep -qE '\.(symtab|debug_info|comment) ' <<<"$sections" && fail "$name not fully stripped"
  grep -q 'Type: *DYN' <<<"$header" || fail "$name is not position independent"
  grep -q 'BIND_NOW' <<<"$dynamic" || fail "$name lacks bindnow"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "$name lacks relro"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$name: no stack protector"
  grep -qE '__[a-z]+_chk@' <<<"$symbols" || fail "$name: no fortified calls"
done
[[ $("$bin" --version) == "pagelore ${version%-*}" ]] || fail "packaged binary: $("$bin" --version)"
# The packaged binary loads the packaged module: its GUI gets as far as the display.
gui_err=$(DISPLAY=/proc/self/no-x-server:0 "$bin" 2>&1 >/dev/null) && gui_rc=0 || gui_rc=$?
[[ $gui_rc == 1 && $gui_err == "pagelore: cannot open display" ]] ||
  fail "packaged GUI: status $gui_rc, $gui_err"
exit $status
