#pragma once

#include "engine/DisplayTarget.h"

#include <QAbstractButton>
#include <QPointer>

class QVariantAnimation;

namespace muralis {

// One choice of the display-choice window: a selection mark, the display symbol
// ("display" for the main display, "display.2" for any other and for all
// displays), the title (the text of "all_displays" or the display's name) and what
// it is (main display, secondary display, all displays). The selected row is tinted in the
// accent colour; a row under the pointer is lightly shaded.
class DisplayOptionRow final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int Spacing = 12;
    static constexpr int PaddingX = 12;
    static constexpr int PaddingY = 10;
    static constexpr qreal CornerRadius = 8;
    static constexpr qreal MarkSize = 16;
    static constexpr qreal MarkDotSize = 8;
    static constexpr qreal IconSize = 16;
    static constexpr int IconWidth = 20;
    static constexpr qreal TitleSize = 14;
    static constexpr qreal SubtitleSize = 11;
    static constexpr int TextSpacing = 2;
    static constexpr int HoverMs = 200;

    DisplayOptionRow(const DisplayTarget& target, bool isSelected, QWidget* parent = nullptr);

    const DisplayTarget& target() const { return m_target; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }

    QString title() const;
    // The key of the subtitle's text: "main_display", "secondary_display" or "set_all_displays".
    QString subtitleKey() const;
    QString symbol() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click chooses the row through the window; the choice stays the window's to show.
    void nextCheckState() override {}
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    DisplayTarget m_target;
    bool m_selected;
    bool m_hovered = false;
    double m_hover = 0.0;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace muralis
