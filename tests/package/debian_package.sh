#!/bin/sh
# The Debian package: built from the source tree by packaging/build-deb.sh
# (dpkg-buildpackage, source and binary packages), it holds the files of
# files.txt and the package's own docs, lintian finds no tag without an
# override, the program has Debian's hardening, and unpacked into a scratch
# root the program, its manual page, desktop entry, AppStream entry, icons
# and completion all work.
#   debian_package.sh SOURCE_DIR BUILD_DIR VERSION
set -eu
source=$1 build=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$source/packaging/build-deb.sh" "$work/out" -F -Jauto >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; fail "dpkg-buildpackage: see above"; }
deb=$(ls "$work/out/zenobra_$version"-*_amd64.deb)
changes=$(ls "$work/out/zenobra_$version"-*_amd64.changes)

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort >"$work/contents"
{ cat "$here/files.txt"; printf 'usr/share/%s\n' doc/zenobra/changelog.Debian.gz doc/zenobra/changelog.gz \
    doc/zenobra/copyright lintian/overrides/zenobra; } |
  LC_ALL=C sort >"$work/expected"
diff -u "$work/expected" "$work/contents" || fail "package contents differ from files.txt and debian/'s files"
[ "$(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')" = "$version" ] || fail "Version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Section)" = misc ] || fail "Section"
for lib in libc6 libpng16-16 libsdl2-2.0-0; do
  dpkg-deb -f "$deb" Depends | grep -q "$lib (>= " || fail "Depends lacks $lib: $(dpkg-deb -f "$deb" Depends)"
done
dpkg-deb -f "$deb" Built-Using | grep -q '^console-data (= ' || fail "Built-Using does not name console-data"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 5 ] || fail "no long description"

# Every tag lintian knows, infos and pedantic ones too, on the source and
# binary packages: any not overridden fails.
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$changes" >"$work/lintian" 2>&1 ||
  { cat "$work/lintian" >&2; fail "lintian tags without an override"; }

root=$work/root
dpkg -x "$deb" "$root"
zenobra=$root/usr/bin/zenobra
# Control-flow protection is left out: the linker cannot mark the program,
# bookworm's glibc start files being unmarked (debian/rules).
hardening-check --nocfprotection "$zenobra" >"$work/hardening" || { cat "$work/hardening" >&2; fail "hardening-check"; }
! readelf -S "$zenobra" | grep -q '\.comment' || fail "zenobra keeps its .comment section"

[ "$("$zenobra" --version | head -1)" = "zenobra $version" ] || fail "--version"
"$zenobra" --help >"$work/help"
"$zenobra" -h | cmp -s - "$work/help" || fail "-h is not --help"
zcat "$root/usr/share/doc/zenobra/changelog.gz" | grep -m1 '^## ' | grep -qF "## $version (" \
  || fail "changelog.gz does not start at $version"
zcat "$root/usr/share/doc/zenobra/changelog.Debian.gz" | head -1 | grep -qF "zenobra ($version-" \
  || fail "changelog.Debian.gz does not start at $version"
# The README's links: the manual page and the paths it names.
readme=$root/usr/share/doc/zenobra/README
for path in $(grep -o '/usr/[a-zA-Z0-9/._-]*' "$readme"); do
  [ -e "$root$path" ] || fail "README names $path, which the package does not hold"
done

# The package's autopkgtests (debian/tests: --version, a headless session
# writing a form, the terminal refusing to start without one), here on the
# unpacked root, in the source tree as autopkgtest runs them.
for test in $(sed -n 's/^Tests: //p' "$source/debian/tests/control"); do
  mkdir "$work/$test"
  (cd "$source" && PATH="$root/usr/bin:$PATH" AUTOPKGTEST_TMP="$work/$test" sh "debian/tests/$test") \
    >"$work/$test.log" 2>&1 || { cat "$work/$test.log" >&2; fail "autopkgtest $test"; }
done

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

appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.zenobra.apply.metainfo.xml" >"$work/appstream" ||
  { cat "$work/appstream" >&2; fail "appstreamcli validate"; }
desktop=$root/usr/share/applications/zenobra.desktop
desktop-file-validate "$desktop" || fail "desktop entry"
grep -qx 'Exec=/usr/libexec/zenobra/zenobra-desktop' "$desktop" || fail "desktop entry does not start the wrapper"
# The desktop entry's command starts the window in the folder zenobra of
# the user's documents folder, which it makes, and the title names it:
# under Xvfb, Esc in it fades out and ends the program with status 0
# (timeout only bounds a hang).
home=$work/home
mkdir -p "$home/.config"
echo 'XDG_DOCUMENTS_DIR="$HOME/Papers"' >"$home/.config/user-dirs.dirs"
cat >"$work/window.sh" <<WINDOW
cd /
HOME="$home" XDG_CONFIG_HOME="$home/.config" PATH="$root/usr/bin:\$PATH" timeout 120 "$root$(sed -n 's/^Exec=//p' "$desktop")" &
program=\$!
id=\$(xdotool search --sync --onlyvisible --name '^ZENOBRA - files go to $home/Papers/zenobra\$' | head -1)
xdotool windowfocus --sync "\$id" key Escape
wait \$program
WINDOW
xvfb-run -a -s '-screen 0 1024x768x24' sh "$work/window.sh" || fail "the desktop entry's command: status $?"
[ -d "$home/Papers/zenobra" ] || fail "the desktop entry's folder $home/Papers/zenobra was not made"
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/zenobra.png
  [ "$(identify -format '%m %wx%h' "$icon")" = "PNG ${size}x$size" ] || fail "icon $icon"
done
cmp "$root/usr/share/zenobra/ZENOBRA.COM" "$build/dos/ZENOBRA.COM" || fail "ZENOBRA.COM"
echo "$(basename "$deb"): $(wc -l <"$work/contents") files, lintian clean, hardened"
