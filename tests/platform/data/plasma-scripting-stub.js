// Runs a desktop script of the program in node against a stand-in of plasmashell's
// scripting: desktops() and screenGeometry() as given in the JSON file named by the
// second argument ({"desktops": [{"screen": 0}, ...], "screens": {"0": {x, y, width,
// height}, ...}}). Prints what the script wrote, as JSON lines
// [screen, plugin, group, key, value], or "threw: <message>".
const fs = require("fs");
const script = fs.readFileSync(process.argv[2], "utf8");
const setup = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));
const written = [];
const desktopList = setup.desktops.map((d) => ({
    screen: d.screen,
    set wallpaperPlugin(value) { this.plugin = value; },
    set currentConfigGroup(group) { this.group = group; },
    writeConfig(key, value) { written.push([this.screen, this.plugin, this.group.join("/"), key, value]); },
}));
globalThis.desktops = () => desktopList;
globalThis.screenGeometry = (n) => setup.screens[String(n)] || { x: 0, y: 0, width: 0, height: 0 };
try {
    (0, eval)(script);
    for (const w of written)
        console.log(JSON.stringify(w));
} catch (e) {
    console.log("threw: " + e.message);
}
