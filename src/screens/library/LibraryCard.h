#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace muralis {

class LibraryCircleButton;

// What the library cards share: a 16:9 card with rounded corners that grows and
// casts a deeper shadow while the pointer is over it, a delete button in its top
// trailing corner, and a click on the card itself. The widget is the card plus a
// margin on every side, where the card grows and its shadow falls; the grid lets
// these margins of neighbouring cards overlap the gaps between them, so the
// pointer over a card always reaches that card. Each kind of card paints its face
// and places what else sits on it.
class LibraryCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal CornerRadius = 12;
    static constexpr qreal HoverScale = 1.05;
    static constexpr int Margin = 16;
    static constexpr double HoverResponse = 0.3;
    static constexpr double HoverDamping = 0.7;
    static constexpr int DeleteInset = 18;
    static constexpr qreal AspectRatio = 16.0 / 9.0;

    // How a kind of card moves and casts its shadow: the defaults are the cards
    // with a delete button (grown 1.05 on a spring, shadow from 0.1, 5, 2 to 0.3,
    // 15, 8); a card without one leaves `hasDeleteButton` false.
    struct Look {
        qreal hoverScale = HoverScale;
        qreal restingShadowOpacity = 0.1;
        qreal hoveredShadowOpacity = 0.3;
        qreal restingShadowRadius = 5;
        qreal hoveredShadowRadius = 15;
        qreal restingShadowOffsetY = 2;
        qreal hoveredShadowOffsetY = 8;
        // Ease-in-out over this many milliseconds; none: the spring above.
        std::optional<int> easeDurationMs;
        bool hasDeleteButton = true;
    };

    // Sets the card's width (its height follows at 16:9).
    void setCardWidth(qreal width);
    QSizeF cardSize() const { return m_cardSize; }
    // The card at rest, and as shown now (grown while hovered), in this widget's coordinates.
    QRectF cardRect() const;
    QRectF shownCardRect() const;
    // Where a point given on the resting card is shown now.
    QPointF shownPoint(const QPointF& resting) const;

    bool isHovered() const { return m_isHovered; }
    // The pointer came onto the card or left it.
    void setHovered(bool hovered);
    // Null for a card without one.
    LibraryCircleButton* deleteButton() const { return m_deleteButton; }
    const Look& look() const { return m_look; }
    // The card was clicked outside its buttons.
    void tap() { handleTap(); }

    // The card came into the visible part of its grid: time to read its picture.
    virtual void appearOnScreen() {}
    // Whether the card reads its picture as soon as it is shown (a card on its
    // own), or waits for appearOnScreen() (a card in a grid, most of them out of view).
    bool loadsWhenShown() const { return m_loadsWhenShown; }
    void setLoadsWhenShown(bool loads) { m_loadsWhenShown = loads; }

signals:
    void hoveredChanged(bool hovered);

protected:
    // `onDelete` runs when the delete button is clicked.
    LibraryCard(std::function<void()> onDelete, QWidget* parent);
    // A card of its own look (with a delete button only when the look says so).
    LibraryCard(const Look& look, std::function<void()> onDelete, QWidget* parent);

    // Paints the face onto `card` (the resting rectangle, drawn grown and clipped to
    // the rounded shape by the caller).
    virtual void paintFace(QPainter& painter, const QRectF& card) = 0;
    // Places the widgets that sit on the card other than the delete button.
    virtual void layoutOnCard() {}
    virtual void handleTap() = 0;
    virtual void hoverChanged(bool /*hovered*/) {}

    // 0 at rest .. 1 hovered, animated with the spring.
    double hover() const { return m_hover; }
    // The resting rectangle of a child of `size` placed at `topLeft` on the resting card,
    // moved to where the grown card shows that point.
    QRect shownChildRect(const QPointF& restingTopLeft, const QSize& size) const;

    // The card's size in device pixels: the size its picture is read at.
    QSize thumbnailPixelSize() const;

    // Shared drawing of the cards.
    // Black and white at `opacity` (0 .. 1).
    static QColor black(double opacity);
    static QColor white(double opacity);
    // The picture filled into the card: cropped to the card's proportion.
    static void paintFilled(QPainter& painter, const QRectF& card, const QImage& image);
    // A round mark in the card's centre: `symbol` at 48 on a 64 circle.
    static void paintMarker(QPainter& painter, const QRectF& card, const QString& symbol, const QColor& symbolColor,
                            const QColor& circleColor);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void followPointer(const QPointF& position);
    void layoutChildren();

    Look m_look;
    QSizeF m_cardSize{320, 180};
    bool m_isHovered = false;
    bool m_pressed = false;
    bool m_loadsWhenShown = true;
    double m_hover = 0.0;
    QPointer<QVariantAnimation> m_hoverAnimation;
    LibraryCircleButton* m_deleteButton = nullptr;
};

} // namespace muralis
