// GNOME Shell 43 and 44: the extension is a script.
'use strict';

const {Gio, GLib, Meta} = imports.gi;

