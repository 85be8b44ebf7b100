#!/usr/bin/python3
# A GTK 3 status icon, as users' applets make them: a solid square of the colour given as the first
# argument (RRGGBB). Says "embedded <window id>" when a tray took it, "unembedded" when it lost it, and
# "activate" when it is clicked.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gtk  # noqa: E402

colour = int(sys.argv[1] if len(sys.argv) > 1 else "ff0000", 16)
pixbuf = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, False, 8, 64, 64)
pixbuf.fill((colour << 8) | 0xFF)

icon = Gtk.StatusIcon.new_from_pixbuf(pixbuf)


def say(text):
    print(text, flush=True)


def on_embedded(icon, _param):
    if icon.get_property("embedded"):
        say("embedded %d" % icon.get_x11_window_id())
    else:
        say("unembedded")


icon.connect("notify::embedded", on_embedded)
icon.connect("activate", lambda _icon: say("activate"))
Gtk.main()
