// Muralis: tells the program of the windows KWin shows, so that a video wallpaper
// pauses under a full-screen or maximized window. KWin runs this script; the line
// before this one, written by the program, names its bus connection
// (muralisReceiver). On every change of a window, a desktop or an activity, the
// script sends the whole list once, as JSON, to the program's object; an unchanged
// list is not sent again. Written for KWin 5.27 and 6: each name is looked up
// before use.

var muralisPath = "/io/github/muralis/KWinWindows";
var muralisInterface = "io.github.muralis.KWinWindows";
var muralisLastReport = "";
var muralisWatched = [];

function muralisRect(r) {
    if (!r)
        return null;
    return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
}

function muralisList(value) {
    var out = [];
    if (!value)
        return out;
    for (var i = 0; i < value.length; ++i)
        out.push(value[i]);
    return out;
}

function muralisWindows() {
    if (typeof workspace.windowList === "function")
        return muralisList(workspace.windowList());
    if (typeof workspace.clientList === "function")
        return muralisList(workspace.clientList());
    return [];
}

function muralisDesktopId(desktop) {
    if (desktop === undefined || desktop === null)
        return "";
    if (typeof desktop === "object")
        return String(desktop.id);
    return String(desktop);
}

// The current desktop by its id (KWin 6, and 5.27's currentVirtualDesktop) and by
// its number (KWin 5), for windows that tell either.
function muralisCurrentDesktop() {
    if (workspace.currentVirtualDesktop !== undefined)
        return muralisDesktopId(workspace.currentVirtualDesktop);
    if (workspace.currentDesktop !== null && typeof workspace.currentDesktop === "object")
        return muralisDesktopId(workspace.currentDesktop);
    return "";
}

function muralisCurrentDesktopNumber() {
    if (typeof workspace.currentDesktop === "number")
        return workspace.currentDesktop;
    var desktop = workspace.currentVirtualDesktop !== undefined ? workspace.currentVirtualDesktop
                                                                : workspace.currentDesktop;
    if (desktop && typeof desktop.x11DesktopNumber === "number")
        return desktop.x11DesktopNumber;
    return -1;
}

// The ids of the desktops a window is on, where KWin tells them.
function muralisDesktops(w) {
    if (w.desktops === undefined || w.desktops === null)
        return [];
    return muralisList(w.desktops).map(muralisDesktopId);
}

function muralisKind(w) {
    if (w.desktopWindow)
        return "desktop";
    if (w.dock)
        return "dock";
    if (w.notification || w.criticalNotification || w.onScreenDisplay || w.appletPopup || w.tooltip
        || w.popupMenu || w.dropdownMenu || w.comboBox || w.dndIcon || w.splash || w.popupWindow)
        return "systemUi";
    return "normal";
}

function muralisMaximized(w) {
    if (w.maximizeMode !== undefined)
        return w.maximizeMode === 3;
    try {
        var area = workspace.clientArea(KWin.MaximizeArea, w);
        var frame = w.frameGeometry;
        return Math.abs(frame.x - area.x) <= 1 && Math.abs(frame.y - area.y) <= 1
            && Math.abs(frame.width - area.width) <= 2 && Math.abs(frame.height - area.height) <= 2;
    } catch (e) {
        return false;
    }
}

// The output a window is on: its name where KWin tells it (KWin 6), and its
// place in KWin's coordinates.
function muralisOutput(w) {
    var output = w.output;
    var geometry = output ? output.geometry : undefined;
    if (!geometry) {
        try {
            geometry = workspace.clientArea(KWin.ScreenArea, w);
        } catch (e) {
            return null;
        }
    }
    return { name: output ? String(output.name) : "", geometry: muralisRect(geometry) };
}

function muralisDescribe(w) {
    return {
        id: String(w.internalId),
        pid: w.pid !== undefined ? w.pid : 0,
        kind: muralisKind(w),
        fullScreen: !!w.fullScreen,
        maximized: muralisMaximized(w),
        minimized: !!w.minimized,
        hidden: !!w.hidden,
        onAllDesktops: !!w.onAllDesktops,
        desktops: muralisDesktops(w),
        desktopNumber: typeof w.desktop === "number" ? w.desktop : -1,
        activities: muralisList(w.activities).map(String),
        stacking: w.stackingOrder !== undefined ? w.stackingOrder : 0,
        frame: muralisRect(w.frameGeometry),
        output: muralisOutput(w)
    };
}

function muralisReport() {
    var windows = [];
    var all = muralisWindows();
    for (var i = 0; i < all.length; ++i) {
        var w = all[i];
        if (!w || w.deleted || w.managed === false)
            continue;
        windows.push(muralisDescribe(w));
    }
    var report = JSON.stringify({
        desktop: muralisCurrentDesktop(),
        desktopNumber: muralisCurrentDesktopNumber(),
        activity: workspace.currentActivity !== undefined ? String(workspace.currentActivity) : "",
        windows: windows
    });
    if (report === muralisLastReport)
        return;
    muralisLastReport = report;
    callDBus(muralisReceiver, muralisPath, muralisInterface, "report", report);
}

function muralisConnect(object, name, handler) {
    var signal = object[name];
    if (signal && typeof signal.connect === "function")
        signal.connect(handler);
}

function muralisChanged() {
    muralisReport();
}

// Moves and resizes are told once they end, not at every step.
function muralisGeometryChanged(w) {
    if (w && (w.move || w.resize))
        return;
    muralisReport();
}

function muralisWatch(w) {
    if (!w || muralisWatched.indexOf(w) >= 0)
        return;
    muralisWatched.push(w);
    var names = ["fullScreenChanged", "minimizedChanged", "clientMinimized", "clientUnminimized",
                 "maximizedChanged", "maximizedAboutToChange", "clientMaximizedStateChanged", "desktopsChanged",
                 "desktopChanged", "activitiesChanged", "outputChanged", "screenChanged", "windowShown",
                 "windowHidden", "hiddenChanged", "stackingOrderChanged", "interactiveMoveResizeFinished",
                 "clientFinishUserMovedResized"];
    for (var i = 0; i < names.length; ++i)
        muralisConnect(w, names[i], muralisChanged);
    muralisConnect(w, "frameGeometryChanged", function() { muralisGeometryChanged(w); });
}

function muralisAdded(w) {
    muralisWatch(w);
    muralisReport();
}

function muralisRemoved(w) {
    var at = muralisWatched.indexOf(w);
    if (at >= 0)
        muralisWatched.splice(at, 1);
    muralisReport();
}

muralisConnect(workspace, "windowAdded", muralisAdded);
muralisConnect(workspace, "clientAdded", muralisAdded);
muralisConnect(workspace, "windowRemoved", muralisRemoved);
muralisConnect(workspace, "clientRemoved", muralisRemoved);
var muralisWorkspaceSignals = ["currentDesktopChanged", "currentVirtualDesktopChanged", "currentActivityChanged",
                               "windowActivated", "clientActivated", "clientMinimized", "clientUnminimized",
                               "clientMaximizeSet", "desktopPresenceChanged", "screensChanged",
                               "virtualScreenGeometryChanged"];
for (var s = 0; s < muralisWorkspaceSignals.length; ++s)
    muralisConnect(workspace, muralisWorkspaceSignals[s], muralisChanged);

var muralisStart = muralisWindows();
for (var m = 0; m < muralisStart.length; ++m)
    muralisWatch(muralisStart[m]);
muralisReport();
