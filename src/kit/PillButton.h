#pragma once

#include "kit/HoverButton.h"

namespace muralis {

// A pill of the card's hover bar. A bar short of room pads its pills less, and may
// show a pill's symbol alone: the title then becomes the tooltip and the accessible
// name.
class PillButton : public HoverButton {
    Q_OBJECT
public:
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    void setTitleShown(bool shown);
    bool isTitleShown() const { return m_titleShown; }

protected:
    using HoverButton::HoverButton;
    // Keeps the tooltip and the accessible name in step with the title; call it
    // after the title changes.
    void updateTitleHelp();

private:
    bool m_compact = false;
    bool m_titleShown = true;
};

} // namespace muralis
