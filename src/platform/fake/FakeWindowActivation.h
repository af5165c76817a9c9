#pragma once

#include "platform/WindowActivation.h"

#include <QList>
#include <QPointer>
#include <QWindow>

namespace muralis {

// Records the windows it was asked to bring, in order.
class FakeWindowActivation final : public WindowActivation {
public:
    void bringToUser(QWindow* window) override { brought.append(window); }

    QList<QPointer<QWindow>> brought;
};

} // namespace muralis
