#pragma once

#include "platform/DesktopIcons.h"

#include <QList>

#include <optional>

namespace muralis {

// A desktop's icon setting in memory. Records every write; can be told to have no
// such setting, to refuse writes, to fail reads, or to report a state other than
// the one written (as a desktop that overrides the setting would).
class FakeDesktopIcons final : public DesktopIcons {
public:
    Result readVisible() override
    {
        ++readCount;
        if (!supported)
            return {Status::Unsupported, true, {}, QStringLiteral("no desktop-icon setting")};
        if (failReads)
            return {Status::Failed, true, settingName, QStringLiteral("read refused")};
        return {Status::Done, reportedVisible.value_or(visible), settingName, {}};
    }

    Result writeVisible(bool value) override
    {
        if (!supported)
            return {Status::Unsupported, true, {}, QStringLiteral("no desktop-icon setting")};
        writes.append(value);
        if (refusedWrites > 0) {
            --refusedWrites;
            return {Status::Failed, visible, settingName, QStringLiteral("write refused")};
        }
        visible = value;
        return {Status::Done, value, settingName, {}};
    }

    // The state of the setting.
    bool visible = true;
    bool supported = true;
    // Writes refused from now on (each refused write counts one down).
    int refusedWrites = 0;
    bool failReads = false;
    // When set, reads report this instead of the stored state.
    std::optional<bool> reportedVisible;

    QList<bool> writes; // every write asked for, refused or not
    int readCount = 0;
    QString settingName = QStringLiteral("fake desktop setting");
};

} // namespace muralis
