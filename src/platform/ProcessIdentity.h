#pragma once

#include <QString>

namespace muralis {

// Names a running process of this machine so that another process can tell whether
// it still runs: its id, the time it started (in clock ticks since the boot) and the
// boot. An id alone is given again to a later process; with its start and the boot it
// names one process only.
class ProcessIdentity final {
public:
    // This process's name ("<id>:<start>:<boot>").
    static QString current();
    // The name of the running process `pid`; empty when it does not run.
    static QString of(qint64 pid);
    // Whether the process `identity` names still runs (this one included).
    static bool isRunning(const QString& identity);
};

} // namespace muralis
