#!/bin/sh
# Each layer's include root reaches its own folder and the layers below it, and nothing above:
#   check.sh COMPILER BUILD_DIR
# Compiles one line per pair of layers against the include root of the first and compares what
# builds with what the layering allows.
set -u
compiler=$1
build=$2
allowed() {
    case "$1:$2" in
        "$2:$2" | *:core) return 0 ;;
        panel:gfx | panel:config | panel:menu | settings:gfx | settings:config | settings:menu) return 0 ;;
        *) return 1 ;;
    esac
}
header() {
    case "$1" in
        core) echo core/rect.h ;; gfx) echo gfx/draw.h ;; config) echo config/config.h ;;
        menu) echo menu/menu_entry.h ;; panel) echo panel/layout.h ;; settings) echo settings/dialog_key.h ;;
    esac
}
status=0
for layer in core gfx config menu panel settings; do
    for other in core gfx config menu panel settings; do
        if printf '#include "%s"\n' "$(header "$other")" |
            "$compiler" -std=c++20 -fsyntax-only -x c++ -I "$build/layers/$layer" - 2>/dev/null; then
            built=yes
        else
            built=no
        fi
        if allowed "$layer" "$other"; then want=yes; else want=no; fi
        if [ "$built" != "$want" ]; then
            echo "layer $layer including $other: builds=$built, allowed=$want"
            status=1
        fi
    done
done
exit $status
