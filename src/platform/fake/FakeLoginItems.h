#pragma once

#include "platform/LoginItems.h"

namespace muralis {

// A login item in memory; counts changes and can be told to fail.
class FakeLoginItems final : public LoginItems {
public:
    bool isEnabled() const override { return enabled && !broken; }
    bool isBroken() const override { return enabled && broken; }
    std::optional<QString> setEnabled(bool value) override
    {
        ++requestCount;
        if (failure)
            return failure;
        if (value != enabled || broken) {
            enabled = value;
            broken = false;
            ++changeCount;
        }
        return std::nullopt;
    }

    bool enabled = false;
    bool broken = false; // the entry starts a program that is gone
    int requestCount = 0;
    int changeCount = 0;
    std::optional<QString> failure;
};

} // namespace muralis
