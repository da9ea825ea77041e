#!/bin/sh
# The Debian package of debian/, built by dpkg-buildpackage from a copy of
# the source tree in OUT/zenobra-VERSION: dpkg-buildpackage writes its
# results beside the tree it builds, so they land in OUT, and the source
# tree stays as it was. The copy holds the files git knows of (tracked or
# not ignored), or outside git every file but the build folders. With -S or
# -F (the source package as well) the upstream tarball is made from the
# copy, debian/ left out.
#   build-deb.sh OUT [dpkg-buildpackage options: -b, -F, ...]
set -eu
out=$1
shift
top=$(cd "$(dirname "$0")/.." && pwd)
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
upstream=${version%-*}
mkdir -p "$out"
out=$(cd "$out" && pwd)
tree=$out/zenobra-$upstream
rm -rf "$tree"
mkdir "$tree"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # A file deleted but not yet staged is listed and left out.
  (cd "$top" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$top" && xargs -0 sh -c 'for f; do [ -e "$f" ] && cp -P --parents "$f" "$0"; done; true' "$tree")
else
  tar -C "$top" --exclude=./build --exclude='./build-*' --exclude='./obj-*' -cf - . | tar -C "$tree" -xf -
fi
case " $* " in
  *" -S "* | *" -F "* | *" --build=source"* | *" --build=full"*)
    epoch=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Timestamp) &&
      tar -C "$out" --exclude="zenobra-$upstream/debian" --sort=name --mtime="@$epoch" \
        --owner=0 --group=0 --numeric-owner -cf - "zenobra-$upstream" | xz -9 >"$out/zenobra_$upstream.orig.tar.xz" ;;
esac
cd "$tree"
dpkg-buildpackage -us -uc "$@"
