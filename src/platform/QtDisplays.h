#pragma once

#include "platform/Displays.h"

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
    // For each of `count` screens in the system's order, its place with the main
    // screen (at `mainIndex`, -1 for none) moved to the front.
    static QList<int> mainFirstIndexes(int count, int mainIndex);

private:
    void watch(QScreen* screen);
};

} // namespace muralis
