#!/usr/bin/env bash
# Checks the packages `make package` wrote into DIR, as a sysop would use
# them: the Debian package unpacked into a scratch root (and, with
# PACKAGE_INSTALL_TEST=1 as root, installed on this machine and removed
# again, which CI asks for), the Windows zip unpacked and its FYLOX.EXE run
# under Wine; both on the sample board, whose reports must be the same.
#
#   tools/check_packages.sh DIR [deb|zip]   (both when neither is named)
set -euo pipefail
dir=$1
what=${2:-both}
board_writer=$dir/linux/fylox-board
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_packages: $*" >&2; exit 1; }

# The Windows zip's checks compare its reports with the Debian package's.
check_deb() {
deb=$(ls "$dir"/fylox_*.deb)
echo "--- $deb"
dpkg-deb --info "$deb"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
for path in ./usr/bin/fylox ./usr/share/man/man1/fylox.1.gz \
            ./usr/share/doc/fylox/README.md ./usr/share/doc/fylox/copyright \
            ./usr/share/doc/fylox/changelog.Debian.gz \
            ./usr/share/doc/fylox/examples/FYLOX.CFG \
            ./usr/share/doc/fylox/examples/FYLOX.ARE; do
  grep -q " $path\$" <<<"$contents" || fail "$path is missing"
done
dpkg-deb --field "$deb" Depends | grep -q libc6 || fail "no Depends on libc6"
# Errors fail; warnings and notes are shown.
# Only the tag of a package that was never uploaded may remain.
tags=$(lintian --tag-display-limit 0 "$deb" | grep -v 'initial-upload-closes-no-bugs' || true)
[ -z "$tags" ] || fail "lintian: $tags"

dpkg -x "$deb" "$work/root"
kind=$(file "$work/root/usr/bin/fylox")
grep -q ', stripped' <<<"$kind" || fail "fylox is not stripped: $kind"
[ "$("$work/root/usr/bin/fylox" --version)" = "Fylox v1.1" ] || fail "--version"
warnings=$(MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/fylox.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page warns: $warnings"

# The installed program, linked into a board as the README shows.
"$board_writer" "$work/board" >/dev/null
ln -s "$work/root/usr/bin/fylox" "$work/board/fylox"
(cd "$work/board" && ./fylox 1 </dev/null 2>log) || fail "the installed fylox 1 failed"
tail -n 1 "$work/board/log" | grep -q 'Fylox completed' || fail "no completion line"

if [ "${PACKAGE_INSTALL_TEST:-0}" = 1 ] && [ "$(id -u)" = 0 ] &&
  ! dpkg -s fylox >/dev/null 2>&1; then
  dpkg -i "$deb"
  [ "$(fylox --version)" = "Fylox v1.1" ] || fail "installed --version"
  man -w fylox >/dev/null || fail "man fylox finds no page"
  dpkg -r fylox
  ! command -v fylox >/dev/null || fail "fylox is still installed"
fi
for unit in fylox.service fylox.timer fylox-mail@.service fylox.logrotate; do
  [ -f "$work/root/usr/share/doc/fylox/examples/$unit" ] || fail "$unit is missing"
done
}

check_zip() {
zip=$(ls "$dir"/fylox-*-win64.zip)

echo "--- $zip"
listing=$(unzip -l "$zip")
echo "$listing"
# Unpacked into the board's folder, as its README.txt says: no folder of
# its own inside.
for name in FYLOX.EXE FYLOX.CFG FYLOX.ARE README.txt LICENSE.txt; do
  grep -q " $name\$" <<<"$listing" || fail "$name is missing"
done
if grep -q '/' <<<"$(unzip -Z1 "$zip")"; then fail "the zip has folders"; fi
folder=$work/windows
unzip -q "$zip" -d "$folder"
for name in FYLOX.CFG FYLOX.ARE README.txt LICENSE.txt; do
  if grep -q $'[^\r]$' "$folder/$name"; then fail "$name has a line without CR LF"; fi
done
grep -q 'C:\\BBS' "$folder/FYLOX.CFG" || fail "FYLOX.CFG has no Windows paths"
kind=$(file "$folder/FYLOX.EXE")
grep -q 'PE32+' <<<"$kind" || fail "FYLOX.EXE is no 64-bit program: $kind"
if x86_64-w64-mingw32-objdump -h "$folder/FYLOX.EXE" | grep -q '\.debug'; then
  fail "FYLOX.EXE is not stripped"
fi
if x86_64-w64-mingw32-objdump -p "$folder/FYLOX.EXE" | grep -i 'DLL Name' |
  grep -qiv -e kernel32 -e advapi32 -e msvcrt -e api-ms-win -e ucrtbase; then
  fail "FYLOX.EXE needs a DLL beyond the system's"
fi
# The unpacked folder made a board: the sample board's files beside the
# program, which is then run there under Wine.
"$board_writer" "$folder" >/dev/null
(cd "$folder" && WINEDEBUG=-all wine ./FYLOX.EXE 1 </dev/null 2>log) ||
  fail "FYLOX.EXE 1 failed under Wine"
cmp "$folder/DIR1" "$work/board/DIR1" || fail "DIR1 differs between the systems"
cmp "$folder/DIR1G" "$work/board/DIR1G" || fail "DIR1G differs between the systems"
}

# The sample board's reports from the Linux build, for the zip's alone.
reference_board() {
  "$board_writer" "$work/board" >/dev/null
  cp "$dir/linux/fylox" "$work/board/fylox"
  (cd "$work/board" && ./fylox 1 </dev/null 2>/dev/null) || fail "the Linux fylox 1 failed"
}

case $what in
  deb) check_deb ;;
  zip) reference_board; check_zip ;;
  both) check_deb; check_zip ;;
  *) fail "unknown check: $what" ;;
esac
echo "check_packages: $what checked"
