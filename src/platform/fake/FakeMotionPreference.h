#pragma once

#include "platform/MotionPreference.h"

namespace muralis {

// A desktop whose animation setting is set by hand (animations on at first).
class FakeMotionPreference final : public MotionPreference {
public:
    bool reducesMotion() const override { return m_reduces; }
    void setReducesMotion(bool reduces) { m_reduces = reduces; }

private:
    bool m_reduces = false;
};

} // namespace muralis
