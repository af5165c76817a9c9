#pragma once

#include "platform/LaunchToken.h"

#include <QObject>

namespace muralis {

// One running copy of the program per user. The first copy to claim the name holds
// it until it ends; a copy that crashed holds nothing. A later start finds the name
// held and may ask the copy that holds it to show itself.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SingleInstance() override = default;

    // Takes the name for this copy; false when a running copy holds it. A copy that
    // cannot take the name for another reason runs (and says so in the log).
    virtual bool claim() = 0;
    // Asks the running copy that holds the name to show itself, with the token the
    // launcher gave this start (may be empty); true once it answered that it does,
    // false when none took the request or the copy that took it did not answer in
    // time (it is stopped, or hangs).
    virtual bool activateRunningCopy(const LaunchToken& token) = 0;
    // Asks the running copy to quit (its video wallpaper with it); true once it
    // answered that it does, false as above.
    virtual bool quitRunningCopy() = 0;

signals:
    // Another start asked this copy, the one that holds the name, to show itself,
    // with the launcher's token it was handed (checked; may be empty).
    void activationRequested(const muralis::LaunchToken& token);
    // Another start asked this copy to quit.
    void quitRequested();
};

} // namespace muralis
