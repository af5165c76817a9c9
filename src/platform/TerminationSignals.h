#pragma once

namespace muralis {

// Turns SIGTERM, SIGINT and SIGHUP (end of the session, Ctrl+C in a terminal)
// into an orderly quit of the Qt event loop, so the program shuts down as it does
// from its Quit command. Call once, after the QApplication is made.
void quitOnTerminationSignals();

} // namespace muralis
