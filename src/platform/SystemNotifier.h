#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace muralis {

// Messages to the user from outside the main window: the desktop's own
// notification bubbles.
class SystemNotifier {
public:
    // An answer the person can give in the message: a button's label, and what
    // choosing it does.
    struct Action {
        QString label;
        std::function<void()> onChosen;
        // What choosing the message itself does (its default action), where the
        // desktop offers that: GNOME's message list keeps a message after its
        // banner went, but shows no buttons. May be empty.
        std::function<void()> onOpened = {};
    };

    virtual ~SystemNotifier() = default;

    // Shows `body` under the heading `title` at once. Never blocks and never fails
    // loudly: when no notification service answers, the message is only logged.
    virtual void post(const QString& title, const QString& body) = 0;
    // The same with a button: `action.onChosen` runs on the main thread when the
    // person chooses it, at most once, never when the message is dismissed; so does
    // `action.onOpened` when the message itself is chosen (one of the two runs). A
    // desktop that shows no buttons shows the message alone. The caller keeps what
    // the action touches alive, or guards it.
    virtual void post(const QString& title, const QString& body, Action action) = 0;
    // Waits, at most `most`, until the messages posted so far have reached the
    // desktop (or failed): for a program that ends right after posting.
    virtual void finishPosting(std::chrono::milliseconds most) { (void)most; }
};

} // namespace muralis
