#pragma once

#include "engine/DisplayInfo.h"
#include "engine/DisplayTarget.h"

#include <QList>
#include <QString>

#include <optional>

namespace muralis::probe {

// The displays as the display manager lists them, once its first update has run.
QList<DisplayInfo> currentDisplays();

// The target a `--display` option names: every display when empty, else a display
// number or a position in the `displays` list; nothing when there is no such display.
std::optional<DisplayTarget> targetFor(const QString& choice);

} // namespace muralis::probe
