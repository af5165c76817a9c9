#pragma once

#include "platform/DesktopWindow.h"

namespace muralis {

// Records which windows were made desktop windows and sent to the back; applies
// the same Qt flags as the real one.
class FakeDesktopWindow final : public DesktopWindow {
public:
    void prepare(QWidget& window) override
    {
        applyQtFlags(window);
        prepared.append(&window);
    }
    void sendToBack(QWidget& window) override { sentToBack.append(&window); }

    QList<QPointer<QWidget>> prepared;
    QList<QPointer<QWidget>> sentToBack;
};

} // namespace muralis
