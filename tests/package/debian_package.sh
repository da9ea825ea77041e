#!/bin/sh
# The Debian package: built by CPack from the build tree, it holds the files
# of files.txt, its dependencies come from dpkg-shlibdeps, lintian finds no
# error in it, and unpacked into a scratch root the program, its manual page,
# desktop entry, icons and completion all work.
#   debian_package.sh BUILD_DIR VERSION
set -eu
build=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -B "$work/out" >/dev/null)
deb=$work/out/zenobra_${version}_amd64.deb
[ -f "$deb" ] || fail "no $(basename "$deb")"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort >"$work/contents"
diff -u "$here/files.txt" "$work/contents" || fail "package contents differ from files.txt"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version"
[ "$(dpkg-deb -f "$deb" Section)" = misc ] || fail "Section"
for lib in libc6 libpng16-16 libsdl2-2.0-0; do
  dpkg-deb -f "$deb" Depends | grep -q "$lib (>= " || fail "Depends lacks $lib: $(dpkg-deb -f "$deb" Depends)"
done
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 5 ] || fail "no long description"

lintian --fail-on error "$deb" 2>/dev/null || fail "lintian reports errors"

root=$work/root
dpkg -x "$deb" "$root"
zenobra=$root/usr/bin/zenobra
[ "$("$zenobra" --version | head -1)" = "zenobra $version" ] || fail "--version"
"$zenobra" --help >"$work/help"
"$zenobra" -h | cmp -s - "$work/help" || fail "-h is not --help"
zcat "$root/usr/share/doc/zenobra/changelog.gz" | head -1 | grep -qF "zenobra ($version)" \
  || fail "changelog.gz does not start at $version"

# A session: the graphics artist's form, a name in the first field.
mkdir "$work/session"
(cd "$work/session" && "$zenobra" --headless --keys "<down><down><enter>Ann$(printf '%.0s<enter>' $(seq 17))<esc>") \
  || fail "headless session"
[ "$(head -1 "$work/session/gfx.app")" = "$(printf 'Real Name: Ann\r')" ] || fail "gfx.app"

# The manual page renders without a warning, and it and the completion
# name every option of --help.
page=$root/usr/share/man/man1/zenobra.1.gz
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/page" 2>"$work/warnings"
[ ! -s "$work/warnings" ] || fail "man -l: $(cat "$work/warnings")"
grep -q "zenobra $version" "$work/page" || fail "the manual page has no version"
completion=$root/usr/share/bash-completion/completions/zenobra
for option in $(grep -o -- '--[a-z][a-z-]*' "$work/help" | sort -u) -h; do
  grep -q -- "$option" "$work/page" || fail "the manual page lacks $option"
  [ "$option" = -h ] || grep -q -- "$option\b" "$completion" || fail "the completion lacks $option"
done
bash -c ". '$completion'; COMP_WORDS=(zenobra --cl); COMP_CWORD=1; _zenobra; [ \"\${COMPREPLY[*]}\" = --clock ]" \
  || fail "the completion does not complete --cl"

desktop=$root/usr/share/applications/zenobra.desktop
desktop-file-validate "$desktop" || fail "desktop entry"
grep -qx 'Exec=zenobra --window' "$desktop" || fail "desktop entry does not start the window"
# The desktop entry's command starts the window: under Xvfb, Esc in it
# fades out and ends the program with status 0 (timeout only bounds a hang).
mkdir "$work/window"
cat >"$work/window/run.sh" <<WINDOW
cd "$work/window"
PATH="$root/usr/bin:\$PATH" timeout 120 $(sed -n 's/^Exec=//p' "$desktop") &
program=\$!
id=\$(xdotool search --sync --onlyvisible --name '^ZENOBRA\$' | head -1)
xdotool windowfocus --sync "\$id" key Escape
wait \$program
WINDOW
xvfb-run -a -s '-screen 0 1024x768x24' sh "$work/window/run.sh" || fail "the desktop entry's command: status $?"
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/zenobra.png
  [ "$(identify -format '%m %wx%h' "$icon")" = "PNG ${size}x$size" ] || fail "icon $icon"
done
cmp "$root/usr/share/zenobra/ZENOBRA.COM" "$build/dos/ZENOBRA.COM" || fail "ZENOBRA.COM"
echo "$(basename "$deb"): $(wc -l <"$work/contents") files, lintian clean of errors"
