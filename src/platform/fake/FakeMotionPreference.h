#pragma once

#include "platform/MotionPreference.h"

namespace muralis {

// A desktop whose animation setting is set by hand (animations on at first).
class FakeMotionPreference final : public MotionPreference {
    Q_OBJECT
public:
    bool reducesMotion() const override { return m_reduces; }
    // Announces the change when the value differs, as the desktop's does.
    void setReducesMotion(bool reduces)
    {
        if (reduces == m_reduces)
            return;
        m_reduces = reduces;
        emit reducesMotionChanged();
    }

private:
    bool m_reduces = false;
};

} // namespace muralis
