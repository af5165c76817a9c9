#pragma once

#include "platform/ActivationPolicy.h"

#include <QList>

namespace muralis {

// Records every requested policy, in order.
class FakeActivationPolicy final : public ActivationPolicy {
public:
    void setActivationPolicy(Mode mode) override { requests.append(mode); }
    Mode activationPolicy() const override { return requests.isEmpty() ? Mode::regular : requests.last(); }

    QList<Mode> requests;
};

} // namespace muralis
