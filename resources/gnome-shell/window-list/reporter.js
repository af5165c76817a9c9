// Muralis Window List: reports the windows GNOME Shell shows to Muralis Dynamic
// Wallpaper over the session bus, so that its video wallpaper pauses where a
// full-screen or maximized window covers it. GNOME gives other programs no list of
// native Wayland windows; the shell itself knows them all.
//
// The object io.github.muralis.Muralis.WindowList1 at /io/github/muralis/Muralis/WindowList
// on the shell's own connection (bus name org.gnome.Shell):
//   GetWindows() -> aa{sv}          the windows, frontmost first
//   WindowsChanged(aa{sv})          the same list, sent whenever it changed
// Each window: id (t), x, y, width, height (i, its frame in the stage's pixels),
// monitor-x, monitor-y, monitor-width, monitor-height (i, its monitor's area),
// fullscreen, maximized, minimized, on-active-workspace (b), type (s).
// The build puts legacy-head.js or module-head.js before this, and the
// matching tail after it: GNOME Shell 43 and 44 load extensions as scripts,
// 45 and later as modules.

const InterfaceXml = `<node>
  <interface name="io.github.muralis.Muralis.WindowList1">
    <method name="GetWindows">
      <arg type="aa{sv}" direction="out" name="windows"/>
    </method>
    <signal name="WindowsChanged">
      <arg type="aa{sv}" name="windows"/>
    </signal>
  </interface>
</node>`;
const ObjectPath = '/io/github/muralis/Muralis/WindowList';
// Changes that come together (a window maximized moves and resizes) are sent once.
const SettleMs = 50;

const WindowSignals = [
    'notify::fullscreen',
    'notify::maximized-horizontally',
    'notify::maximized-vertically',
    'notify::minimized',
    'position-changed',
    'size-changed',
    'workspace-changed',
];

function typeName(type) {
    switch (type) {
    case Meta.WindowType.DESKTOP:
        return 'desktop';
    case Meta.WindowType.DOCK:
        return 'dock';
    case Meta.WindowType.NOTIFICATION:
    case Meta.WindowType.TOOLTIP:
    case Meta.WindowType.MENU:
    case Meta.WindowType.DROPDOWN_MENU:
    case Meta.WindowType.POPUP_MENU:
    case Meta.WindowType.COMBO:
    case Meta.WindowType.DND:
    case Meta.WindowType.OVERRIDE_OTHER:
        return 'system';
    default:
        return 'normal';
    }
}

function describe(window, workspace) {
    const frame = window.get_frame_rect();
    const index = window.get_monitor();
    const monitor = index >= 0 ? global.display.get_monitor_geometry(index) : frame;
    return {
        'id': new GLib.Variant('t', window.get_id()),
        'x': new GLib.Variant('i', frame.x),
        'y': new GLib.Variant('i', frame.y),
        'width': new GLib.Variant('i', frame.width),
        'height': new GLib.Variant('i', frame.height),
        'monitor-x': new GLib.Variant('i', monitor.x),
        'monitor-y': new GLib.Variant('i', monitor.y),
        'monitor-width': new GLib.Variant('i', monitor.width),
        'monitor-height': new GLib.Variant('i', monitor.height),
        'fullscreen': new GLib.Variant('b', window.is_fullscreen()),
        'maximized': new GLib.Variant('b', window.get_maximized() === Meta.MaximizeFlags.BOTH),
        'minimized': new GLib.Variant('b', window.minimized),
        'on-active-workspace': new GLib.Variant('b', window.located_on_workspace(workspace)),
        'type': new GLib.Variant('s', typeName(window.get_window_type())),
    };
}

class WindowReporter {
    enable() {
        this._watched = new Map();
        this._settle = 0;
        this._object = Gio.DBusExportedObject.wrapJSObject(InterfaceXml, this);
        this._object.export(Gio.DBus.session, ObjectPath);
        const display = global.display;
        this._displaySignals = [
            display.connect('window-created', (_display, window) => {
                this._watch(window);
                this._changed();
            }),
            display.connect('restacked', () => this._changed()),
            display.connect('in-fullscreen-changed', () => this._changed()),
        ];
        this._workspaceSignal = global.workspace_manager.connect('active-workspace-changed', () => this._changed());
        for (const actor of global.get_window_actors())
            this._watch(actor.meta_window);
        this._changed();
    }

    disable() {
        if (this._settle)
            GLib.source_remove(this._settle);
        this._settle = 0;
        for (const id of this._displaySignals)
            global.display.disconnect(id);
        global.workspace_manager.disconnect(this._workspaceSignal);
        for (const [window, ids] of this._watched)
            ids.forEach(id => window.disconnect(id));
        this._watched.clear();
        this._object.unexport();
        this._object = null;
    }

    GetWindows() {
        return this._list();
    }

    _watch(window) {
        if (this._watched.has(window))
            return;
        const ids = WindowSignals.map(name => window.connect(name, () => this._changed()));
        ids.push(window.connect('unmanaged', () => {
            ids.forEach(id => window.disconnect(id));
            this._watched.delete(window);
            this._changed();
        }));
        this._watched.set(window, ids);
    }

    _list() {
        const workspace = global.workspace_manager.get_active_workspace();
        const windows = global.display.sort_windows_by_stacking([...this._watched.keys()]).reverse();
        return windows.map(window => describe(window, workspace));
    }

    _changed() {
        if (this._settle)
            return;
        this._settle = GLib.timeout_add(GLib.PRIORITY_DEFAULT, SettleMs, () => {
            this._settle = 0;
            this._object?.emit_signal('WindowsChanged', new GLib.Variant('(aa{sv})', [this._list()]));
            return GLib.SOURCE_REMOVE;
        });
    }
}
