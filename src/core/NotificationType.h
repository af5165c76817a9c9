#pragma once

#include <QMetaType>

namespace muralis {

// The kinds of in-app notices. There is no success kind: a success notice is a
// `downloading` notice at progress 1.0.
enum class NotificationType {
    searching,
    downloading,
    settingWallpaper,
    error,
};

} // namespace muralis

Q_DECLARE_METATYPE(muralis::NotificationType)
