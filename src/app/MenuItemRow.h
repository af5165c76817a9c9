#pragma once

#include "app/MenuItem.h"

#include <QAbstractButton>
#include <QPointer>

class QVariantAnimation;

namespace muralis {

// One sidebar row: the page's symbol in a tinted circle, its title and subtitle,
// and a check mark when selected (an arrow while hovered) level with the title. Hover and selection
// animate with springs. The row's shadow reaches beyond its own rectangle, so an
// ancestor marked with ShadowPainterProperty (else the row's parent) draws it,
// through paintShadow, beneath the rows.
class MenuItemRow final : public QAbstractButton {
    Q_OBJECT
public:
    // Room around the label for the hover enlargement.
    static constexpr int MarginX = 8;
    static constexpr int MarginY = 2;
    static constexpr int PaddingX = 20;
    static constexpr int PaddingY = 16;
    static constexpr int Spacing = 16;
    static constexpr int IconFrame = 24;
    static constexpr qreal IconSize = 20; // an 18 pt symbol fills about 20 px
    static constexpr qreal TitleSize = 15;
    static constexpr qreal SubtitleSize = 11;
    static constexpr qreal MarkSize = 16;
    // How far the shadow can reach outside the row.
    static constexpr int ShadowReach = 24;
    // Set on the ancestor that paints the rows' shadows (through paintShadow).
    static constexpr const char* ShadowPainterProperty = "paintsMenuRowShadows";

    MenuItemRow(MenuItem item, bool isSelected, QWidget* parent = nullptr);

    MenuItem item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }
    // Sets the hover flag as the pointer does (used by the pointer events, and by tests).
    void setHovered(bool hovered);

    // The label's rectangle inside the row: the row's hit area.
    QRectF labelRect() const;
    // Draws the row's shadow; `painter` is in the parent's coordinates.
    void paintShadow(QPainter& painter) const;
    // The title and subtitle as drawn now: whole when they fit, else cut at a word
    // (or, in a word too long, a character) with an ellipsis.
    QString shownTitle() const;
    QString shownSubtitle() const;
    // Where they are drawn, in the row's coordinates (at rest).
    QRectF titleRect() const { return textLayout().title; }
    QRectF subtitleRect() const { return textLayout().subtitle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct TextLayout {
        QRectF mark;
        QRectF title;
        QRectF subtitle;
        QString titleText;
        QString subtitleText;
    };
    // Where the mark and the texts go in the row's own coordinates (before the hover enlargement).
    TextLayout textLayout() const;
    void animateTo(QPointer<QVariantAnimation>& slot, double& value, double target, double response);
    void refresh();
    QRectF backgroundRect() const;
    qreal backgroundRadius() const;

    MenuItem m_item;
    bool m_selected;
    bool m_hovered = false;
    // Animated progress (0..1) of the label's and the background's hover and selection.
    double m_hover = 0.0;
    double m_selection = 0.0;
    double m_backgroundHover = 0.0;
    double m_backgroundSelection = 0.0;
    QPointer<QVariantAnimation> m_hoverAnimation;
    QPointer<QVariantAnimation> m_selectionAnimation;
    QPointer<QVariantAnimation> m_backgroundHoverAnimation;
    QPointer<QVariantAnimation> m_backgroundSelectionAnimation;
};

} // namespace muralis
