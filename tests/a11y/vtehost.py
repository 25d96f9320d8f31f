#!/usr/bin/env python3
"""A window holding one VTE terminal of 80 x 25 that runs a program.

    vtehost.py DIR PROGRAM [ARG]...

The program runs in DIR on the terminal; the window's X id is written to
standard output once the window is shown, "exit STATUS" when the program
ends, and the window then closes. VTE is the library GNOME Terminal is built
on, so a screen reader hears the program here as it would there.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Vte", "2.91")
from gi.repository import GLib, Gtk, Vte  # noqa: E402


def main():
    workdir, argv = sys.argv[1], sys.argv[2:]
    win = Gtk.Window(title="zavuzed a11y check")
    term = Vte.Terminal()
    term.set_size(80, 25)
    win.add(term)

    def exited(_term, status):
        print("exit %d" % (status >> 8 if status >= 0 else status), flush=True)
        Gtk.main_quit()

    term.connect("child-exited", exited)
    win.connect("destroy", lambda _w: Gtk.main_quit())
    # The environment is ours; VTE sets TERM for its own kind of terminal.
    term.spawn_async(Vte.PtyFlags.DEFAULT, workdir, argv, None, GLib.SpawnFlags.DEFAULT,
                     None, None, -1, None, None, None)
    win.show_all()
    term.grab_focus()
    print("xid %d" % win.get_window().get_xid(), flush=True)
    Gtk.main()


if __name__ == "__main__":
    main()
