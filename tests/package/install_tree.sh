#!/bin/sh
# `cmake --install` into a DESTDIR gives exactly the files of files.txt, the
# program there runs, and the uninstall rule takes every file away again,
# with the directories of our own.
#   install_tree.sh BUILD_DIR VERSION UNINSTALL_SCRIPT
set -eu
build=$1 version=$2 uninstall=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
manifest=$build/install_manifest.txt
# The build directory's manifest is a real installation's, perhaps: put it
# back afterwards.
if [ -e "$manifest" ]; then cp "$manifest" "$work/manifest"; fi
cleanup() {
  if [ -e "$work/manifest" ]; then cp "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
diff -u "$here/files.txt" "$work/installed" || fail "installed files differ from files.txt"
[ "$("$root/usr/bin/zenobra" --version | head -1)" = "zenobra $version" ] || fail "installed zenobra --version"
[ -x "$root/usr/bin/zenobra" ] || fail "usr/bin/zenobra is not executable"

DESTDIR=$root cmake -DMANIFEST="$manifest" -P "$uninstall" >/dev/null
left=$(cd "$root" && find . ! -type d -o -name zenobra)
[ -z "$left" ] || fail "left after uninstall: $left"
echo "installed and removed $(wc -l <"$here/files.txt") files"
