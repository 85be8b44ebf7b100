#!/bin/sh
# Installs a build tree into a scratch DESTDIR, stripped, and checks that every file a user needs is there:
#   installed_tree.sh BUILD_DIR
set -eu
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$build" --prefix /usr --strip >/dev/null
status=0
for f in usr/bin/vestrik usr/libexec/vestrik/vestrik-svg-render usr/share/man/man1/vestrik.1.gz usr/share/doc/vestrik/config \
         usr/share/doc/vestrik/LICENSE usr/share/doc/vestrik/copyright usr/share/applications/vestrik.desktop; do
  [ -s "$dest/$f" ] || { echo "installed tree: $f is missing" >&2; status=1; }
done
for f in usr/bin/vestrik usr/libexec/vestrik/vestrik-svg-render; do
  [ -x "$dest/$f" ] || { echo "installed tree: $f is not executable" >&2; status=1; }
  if file "$dest/$f" | grep -q 'not stripped'; then
    echo "installed tree: $f is not stripped" >&2
    status=1
  fi
done
# Only the helper that draws SVG icons links librsvg; the panel never maps it.
if ldd "$dest/usr/bin/vestrik" | grep -q librsvg; then
  echo "installed tree: usr/bin/vestrik links librsvg" >&2
  status=1
fi
gzip -t "$dest/usr/share/man/man1/vestrik.1.gz" || status=1
grep -qx 'NoDisplay=true' "$dest/usr/share/applications/vestrik.desktop" || { echo "installed tree: the desktop entry is shown in menus" >&2; status=1; }
exit $status
