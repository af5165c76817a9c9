#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>

namespace muralis {

// The rounded, rimmed and shadowed background of a notice card. The widget reserves
// room around the card for the shadow; its layout's margins include that room.
class NoticeCardFrame : public QWidget {
public:
    struct Look {
        qreal cornerRadius;
        QColor fill;
        QColor shadowColor;
        qreal shadowRadius;
        QPointF shadowOffset;
    };
    NoticeCardFrame(const Look& look, QWidget* parent = nullptr);

    // The room around the card, on each side.
    QMargins shadowMargins() const;
    // The card itself, inside this widget.
    QRect cardRect() const { return rect().marginsRemoved(shadowMargins()); }

    void setFill(const QColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

} // namespace muralis
