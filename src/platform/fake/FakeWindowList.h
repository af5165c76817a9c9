#pragma once

#include "platform/WindowList.h"

namespace muralis {

// A list of rectangles set by the test, frontmost first. `unavailable` makes the
// list unreadable.
class FakeWindowList final : public WindowList {
public:
    std::optional<QList<Window>> windows() const override
    {
        ++reads;
        if (unavailable)
            return std::nullopt;
        return list;
    }

    QRect workArea() const override { return area; }

    void setChangeListener(std::function<void()> changed) override { listener = std::move(changed); }
    // What the desktop does when its windows change: tells the listener, if any.
    void announceChange()
    {
        if (listener)
            listener();
    }

    static Window window(QRect geometry, Kind kind = Kind::normal, bool fullScreen = false, bool maximized = false)
    {
        Window w;
        w.id = ++s_nextId;
        w.geometry = geometry;
        w.kind = kind;
        w.fullScreen = fullScreen;
        w.maximized = maximized;
        return w;
    }

    QList<Window> list;
    QRect area; // the work area; empty: the desktop does not say
    bool unavailable = false;
    std::function<void()> listener;
    mutable int reads = 0;

private:
    static inline quint64 s_nextId = 0;
};

} // namespace muralis
