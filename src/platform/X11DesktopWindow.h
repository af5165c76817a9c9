#pragma once

#include "platform/DesktopWindow.h"

namespace muralis {

// Desktop windows under X11: _NET_WM_WINDOW_TYPE_DESKTOP with the states below,
// sticky, skip taskbar and skip pager, set on the native window before it is
// mapped. Elsewhere only the Qt flags apply.
class X11DesktopWindow final : public DesktopWindow {
public:
    void prepare(QWidget& window) override;
    void sendToBack(QWidget& window) override;
};

} // namespace muralis
