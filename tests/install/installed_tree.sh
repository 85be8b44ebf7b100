#!/bin/sh
# Installs a build tree into a scratch DESTDIR, stripped, and checks that every file a user needs is there:
#   installed_tree.sh BUILD_DIR
set -eu
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$build" --prefix /usr --strip >/dev/null
status=0
for f in usr/bin/vestrik usr/share/man/man1/vestrik.1.gz usr/share/doc/vestrik/config \
         usr/share/doc/vestrik/LICENSE usr/share/doc/vestrik/copyright usr/share/applications/vestrik.desktop; do
  [ -s "$dest/$f" ] || { echo "installed tree: $f is missing" >&2; status=1; }
done
[ -x "$dest/usr/bin/vestrik" ] || { echo "installed tree: usr/bin/vestrik is not executable" >&2; status=1; }
if file "$dest/usr/bin/vestrik" | grep -q 'not stripped'; then
  echo "installed tree: usr/bin/vestrik is not stripped" >&2
  status=1
fi
gzip -t "$dest/usr/share/man/man1/vestrik.1.gz" || status=1
grep -qx 'NoDisplay=true' "$dest/usr/share/applications/vestrik.desktop" || { echo "installed tree: the desktop entry is shown in menus" >&2; status=1; }
exit $status
