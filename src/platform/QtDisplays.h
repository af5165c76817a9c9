#pragma once

#include "platform/Displays.h"

#include <QSize>

class QScreen;

namespace muralis {

// The screens of the Qt platform (RandR outputs under X11). Screens are read
// afresh at each call; no QScreen pointer is kept, since one dangles once its
// output goes away.
class QtDisplays final : public Displays {
    Q_OBJECT
public:
    explicit QtDisplays(QObject* parent = nullptr);

    QList<Screen> screens() const override;
    int mainScreenIndex() const override;

    // The live QScreen for a display number, or nullptr when it is gone.
    static QScreen* findScreen(quint32 number);
    // One screen on its own (its mainFirstIndex left at 0).
    static Screen describe(QScreen* screen);
    // The name a screen is shown with: its connector, the monitor's maker and model
    // where known (and not already said by the connector), and its size in pixels,
    // so that two monitors of one model are told apart ("DP-1 · Dell U2720Q ·
    // 2560 × 1440", "HEADLESS-2 · 1280 × 720"). Empty without a connector name.
    static QString shownName(const QString& outputName, const QString& maker, const QString& model, QSize pixels);
    // For each of `count` screens in the system's order, its place with the main
    // screen (at `mainIndex`, -1 for none) moved to the front.
    static QList<int> mainFirstIndexes(int count, int mainIndex);

private:
    void watch(QScreen* screen);
};

} // namespace muralis
