
export default class MuralisWindowList extends Extension {
    enable() {
        this._reporter = new WindowReporter();
        this._reporter.enable();
    }

    disable() {
        this._reporter.disable();
        this._reporter = null;
    }
}
