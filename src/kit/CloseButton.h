#pragma once

#include "kit/HoverButton.h"

#include <QColor>
#include <QList>

namespace muralis {

// Use for a round "xmark" button that closes something: the display-choice
// window's header button, the preview sheets' close buttons and the full-screen
// close button share it, each with its own look.
class CloseButton final : public HoverButton {
    Q_OBJECT
public:
    struct Shadow {
        QColor color;
        qreal radius = 0;
        qreal offsetY = 0;
    };
    struct Look {
        int size = 24; // the circle's diameter
        qreal symbolSize = 12;
        QColor symbolColor = Qt::black;
        QColor fill = Qt::transparent; // the circle; clear for none
        bool fillOnlyWhileHovered = false;
        QColor rim = Qt::transparent; // the circle's outline; clear for none
        qreal rimWidth = 1;
        QColor rimEnd;         // with a rim, when valid: the outline fades to this (top-leading to bottom-trailing)
        QList<Shadow> shadows; // under the circle, drawn in order; none by default
        qreal pressedSymbolOpacity = 1.0; // the cross while the button is held down
        qreal hoverScale = 1.0;
        qreal hoverRotation = 0; // degrees
        int hoverMs = 200;
        QEasingCurve hoverCurve = QEasingCurve::InOutQuad;
    };

    CloseButton(const Look& look, std::function<void()> action, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    using HoverButton::setHovered;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    int margin() const;

    Look m_look;
};

} // namespace muralis
