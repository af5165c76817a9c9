#pragma once

#include "platform/Displays.h"

namespace muralis {

// Screens set by the test. setScreens() announces the change like a real
// reconfiguration does.
class FakeDisplays final : public Displays {
    Q_OBJECT
public:
    using Displays::Displays;

    QList<Screen> screens() const override { return m_screens; }
    int mainScreenIndex() const override { return m_mainIndex; }

    void setScreens(QList<Screen> screens, int mainIndex = 0)
    {
        m_screens = std::move(screens);
        m_mainIndex = mainIndex;
        emit screensChanged();
    }

    // A screen with the given number, name and pixel geometry.
    static Screen screen(quint32 number, const QString& name, QRect geometry, bool builtIn = false)
    {
        Screen s;
        s.number = number;
        s.outputName = name;
        s.name = name;
        s.geometry = geometry;
        s.builtIn = builtIn;
        return s;
    }

private:
    QList<Screen> m_screens;
    int m_mainIndex = -1;
};

} // namespace muralis
