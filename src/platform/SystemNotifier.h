#pragma once

#include <QString>

#include <chrono>

namespace muralis {

// Messages to the user from outside the main window: the desktop's own
// notification bubbles.
class SystemNotifier {
public:
    virtual ~SystemNotifier() = default;

    // Shows `body` under the heading `title` at once. Never blocks and never fails
    // loudly: when no notification service answers, the message is only logged.
    virtual void post(const QString& title, const QString& body) = 0;
    // Waits, at most `most`, until the messages posted so far have reached the
    // desktop (or failed): for a program that ends right after posting.
    virtual void finishPosting(std::chrono::milliseconds most) { (void)most; }
};

} // namespace muralis
