// Runs the program's KWin window script in node against a stand-in of KWin 6's
// scripting (workspace.windowList(), windowAdded, desktops as objects, outputs with
// names, maximizeMode). The second argument names a JSON file of steps:
// {"windows": [...initial windows...], "steps": [{"change": {"id": ..., "set": {...}}}
// | {"add": {...}} | {"remove": "id"} | {"desktop": "id"}]}.
// Prints each report the script sends through callDBus, one JSON line each, after
// the receiver's bus name, path, interface and method.
const fs = require("fs");
const script = fs.readFileSync(process.argv[2], "utf8");
const plan = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));

function signal() {
    const handlers = [];
    return { connect: (f) => handlers.push(f), emit: (...a) => handlers.forEach((f) => f(...a)) };
}
const desktops = { d1: { id: "d1", x11DesktopNumber: 1 }, d2: { id: "d2", x11DesktopNumber: 2 } };
const outputs = {
    "HDMI-1": { name: "HDMI-1", geometry: { x: 0, y: 0, width: 1920, height: 1080 } },
    "DP-2": { name: "DP-2", geometry: { x: 1920, y: 0, width: 1280, height: 720 } },
};
function makeWindow(w) {
    const win = {
        internalId: w.id, pid: 100, normalWindow: true, desktopWindow: false, dock: false,
        fullScreen: false, minimized: false, hidden: false, onAllDesktops: false, maximizeMode: 0,
        desktops: [desktops.d1], activities: [], stackingOrder: 0, move: false, resize: false,
        frameGeometry: { x: 10, y: 10, width: 300, height: 200 }, output: outputs["HDMI-1"],
        fullScreenChanged: signal(), minimizedChanged: signal(), maximizedChanged: signal(),
        desktopsChanged: signal(), outputChanged: signal(), frameGeometryChanged: signal(),
        interactiveMoveResizeFinished: signal(),
    };
    apply(win, w);
    return win;
}
function apply(win, set) {
    for (const [key, value] of Object.entries(set)) {
        if (key === "id") continue;
        if (key === "desktops") win.desktops = value.map((d) => desktops[d]);
        else if (key === "output") win.output = outputs[value];
        else win[key] = value;
    }
}
const list = plan.windows.map(makeWindow);
globalThis.workspace = {
    currentDesktop: desktops.d1, currentActivity: "",
    windowList: () => list.slice(),
    windowAdded: signal(), windowRemoved: signal(), currentDesktopChanged: signal(),
    clientArea: () => ({ x: 0, y: 0, width: 1920, height: 1040 }),
};
globalThis.KWin = { MaximizeArea: 2, ScreenArea: 7 };
globalThis.callDBus = (service, path, iface, method, report) =>
    console.log(JSON.stringify([service, path, iface, method]) + "\t" + report);

(0, eval)(script);
for (const step of plan.steps) {
    if (step.change) {
        const win = list.find((w) => w.internalId === step.change.id);
        apply(win, step.change.set);
        const signalFor = { fullScreen: "fullScreenChanged", minimized: "minimizedChanged",
                            maximizeMode: "maximizedChanged", desktops: "desktopsChanged", output: "outputChanged",
                            frameGeometry: "frameGeometryChanged", move: "interactiveMoveResizeFinished" };
        for (const key of Object.keys(step.change.set))
            win[signalFor[key]].emit(win);
    } else if (step.add) {
        const win = makeWindow(step.add);
        list.push(win);
        workspace.windowAdded.emit(win);
    } else if (step.remove) {
        const at = list.findIndex((w) => w.internalId === step.remove);
        const [win] = list.splice(at, 1);
        workspace.windowRemoved.emit(win);
    } else if (step.desktop) {
        workspace.currentDesktop = desktops[step.desktop];
        workspace.currentDesktopChanged.emit();
    }
}
