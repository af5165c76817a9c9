
function init() {
    return new WindowReporter();
}
