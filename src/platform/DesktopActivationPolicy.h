#pragma once

#include "platform/ActivationPolicy.h"

namespace muralis {

// The desktop's side of the two modes: the mode is remembered and logged when it
// changes; there is no Dock icon to add or remove.
class DesktopActivationPolicy final : public ActivationPolicy {
public:
    void setActivationPolicy(Mode mode) override;
    Mode activationPolicy() const override { return m_mode; }

private:
    Mode m_mode = Mode::regular;
};

} // namespace muralis
