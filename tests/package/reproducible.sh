#!/bin/sh
# Two builds of the Debian packages, one after the other in two folders of
# different depth (each a fresh copy of the tree, its files dated when it
# was made), give the same bytes: dpkg-buildpackage takes the time from
# debian/changelog (SOURCE_DATE_EPOCH) and maps the build folder out of the
# debugging data (-ffile-prefix-map), so the build-ids agree too.
#   reproducible.sh SOURCE_DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for folder in one two/deeper/still; do
  "$source/packaging/build-deb.sh" "$work/$folder" -b -Jauto >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log" >&2; fail "dpkg-buildpackage in $folder"; }
done
count=0
for deb in "$work"/one/*.deb; do
  name=$(basename "$deb")
  cmp "$deb" "$work/two/deeper/still/$name" || fail "$name differs between the two builds"
  count=$((count + 1))
done
[ "$count" -ge 2 ] || fail "only $count packages built"
echo "$count packages, byte-identical from two folders"
