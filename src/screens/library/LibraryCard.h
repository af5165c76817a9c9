#pragma once

#include "screens/library/LibraryCircleButton.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace muralis {

class ActivitySpinner;
class CardFrame;

// What the library cards share: a 16:9 card with rounded corners that grows and
// casts a deeper shadow while the pointer is over it, a delete button in its top
// trailing corner, and a click on the card itself. The widget is the card plus a
// margin on every side, where the card grows and its shadow falls; the grid lets
// these margins of neighbouring cards overlap the gaps between them, so the
// pointer over a card always reaches that card.
// The picture part: the card's thumbnail filled into it, read once the card is
// on screen, with a spinner while it is read. The action part: under the pointer,
// an info panel at the card's foot (a title over a subtitle on a dark fade) with
// a round action button at its end. Each kind of card reads its picture, words
// its panel, paints the rest of its face and places what else sits on it.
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
        // The info panel fades out with the hover; else it goes as soon as the pointer leaves.
        bool panelFadesOut = false;
        QColor spinnerColor; // invalid: the spinner's own
        qreal spinnerScale = 0.8;
    };

    // What the info panel says: a title of up to `titleLines` lines over a
    // one-line subtitle, `padding` inside the panel, on a fade from clear to black
    // at `fadeOpacity`.
    struct InfoPanel {
        QString title;
        int titleLines = 2;
        QColor titleColor = Qt::white;
        QString subtitle;
        QColor subtitleColor = Qt::white;
        qreal padding = 8;
        double fadeOpacity = 0.6;
    };
    static constexpr qreal PanelTextSpacing = 4;
    static constexpr qreal PanelButtonSpacing = 8;
    // The panel is at least this dark under its texts, whatever the picture, and
    // fades into the picture over this much above it.
    static constexpr double PanelScrimOpacity = 0.75;
    static constexpr qreal PanelFadeAbove = 24;
    // `color` as a panel text: light enough to read on the panel over the lightest picture.
    static QColor onPanel(const QColor& color);

    // Sets the card's width (its height follows at 16:9).
    void setCardWidth(qreal width);
    QSizeF cardSize() const { return m_cardSize; }
    // The card at rest, and as shown now (grown while hovered), in this widget's coordinates.
    QRectF cardRect() const;
    QRectF shownCardRect() const;
    // Where a point given on the resting card is shown now.
    QPointF shownPoint(const QPointF& resting) const;

    // Shows the hover look: under the pointer, or holding the grid's keyboard focus.
    bool isHovered() const { return m_isHovered; }
    // The pointer came onto the card or left it.
    void setHovered(bool hovered);
    // The grid's keyboard focus came onto the card or left it.
    void setKeyboardFocus(bool focused);
    // Takes the pointer's hover from where the pointer really is (none while `blocked`).
    void recheckPointer(bool blocked);
    // The card's buttons, in reading order.
    QList<QWidget*> actionWidgets() const;
    // Null for a card without one.
    LibraryCircleButton* deleteButton() const { return m_deleteButton; }
    // Where the info panel's title and subtitle are drawn now (the card grown as shown);
    // none without a panel.
    struct PanelTextRects {
        QRectF title;
        QRectF subtitle;
    };
    std::optional<PanelTextRects> panelTextRects() const;
    // The info panel's button; null for a card without one.
    LibraryCircleButton* actionButton() const { return m_actionButton; }
    bool isActionButtonShown() const;
    const Look& look() const { return m_look; }
    // The card was clicked outside its buttons.
    void tap() { handleTap(); }

    // Black and white at `opacity` (0 .. 1), as the cards paint them.
    static QColor black(double opacity);
    static QColor white(double opacity);

    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    QImage thumbnailImage() const { return m_thumbnail; }
    // True while the picture is being read.
    bool isThumbnailLoading() const { return m_thumbnailLoading; }
    bool isSpinnerShown() const;

    // The card came into the visible part of its grid: time to read its picture.
    virtual void appearOnScreen();
    // Whether the card reads its picture as soon as it is shown (a card on its
    // own), or waits for appearOnScreen() (a card in a grid, most of them out of view).
    void setLoadsWhenShown(bool loads) { m_loadsWhenShown = loads; }

signals:
    void hoveredChanged(bool hovered);

protected:
    // A card of `look` (with a delete button only when the look says so): `onTap`
    // runs on a click on the card, `onDelete` on one on the delete button.
    LibraryCard(const Look& look, std::function<void()> onTap, std::function<void()> onDelete, QWidget* parent);

    // Adds the info panel's button, which runs `action`.
    void addActionButton(const LibraryCircleButton::Look& look, std::function<void()> action);

    // The picture part.
    const QImage& thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage& image);
    void setThumbnailLoading(bool loading);
    // The card has been on screen: its picture is wanted.
    bool wantsThumbnail() const { return m_wantsThumbnail; }
    // The picture is wanted: read it, unless it is here or on its way.
    virtual void thumbnailWanted() {}
    virtual bool showsSpinner() const { return m_thumbnail.isNull() && m_thumbnailLoading; }
    // Where the spinner sits on the resting card: in its centre unless told.
    virtual QPointF restingSpinnerTopLeft(const QRectF& card, const QSize& spinner) const;
    ActivitySpinner* spinner() const { return m_spinner; }

    // The action part: what the info panel says (none: the card has no panel), and
    // whether the action button is offered under the pointer.
    virtual std::optional<InfoPanel> infoPanel() const { return std::nullopt; }
    virtual bool offersAction() const { return true; }
    QRectF infoPanelRect(const QRectF& card, const InfoPanel& panel) const;
    // Brings the spinner and the action button in line with the card's state.
    void updateChildren();

    // Paints the face onto `card` (the resting rectangle, drawn grown and clipped to
    // the rounded shape by the caller); the info panel goes over it.
    virtual void paintFace(QPainter& painter, const QRectF& card) = 0;
    // Places the widgets that sit on the card other than the delete button, the
    // spinner and the action button.
    virtual void layoutOnCard() {}
    // Runs `onTap`.
    virtual void handleTap();

    // 0 at rest .. 1 hovered, animated with the spring.
    double hover() const { return m_hover; }
    // The resting rectangle of a child of `size` placed at `topLeft` on the resting card,
    // moved to where the grown card shows that point.
    QRect shownChildRect(const QPointF& restingTopLeft, const QSize& size) const;

    // The card's size in device pixels: the size its picture is read at.
    QSize thumbnailPixelSize() const;

    // Shared drawing of the cards.
    // The picture filled into the card: cropped to the card's proportion.
    static void paintFilled(QPainter& painter, const QRectF& card, const QImage& image);
    // A round mark in the card's centre: `symbol` at 48 on a 64 circle.
    static void paintMarker(QPainter& painter, const QRectF& card, const QString& symbol, const QColor& symbolColor,
                            const QColor& circleColor);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The card's frame: its growth and shadow as its look says, under its own face.
    CardFrame frame() const;
    void followPointer(const QPointF& position);
    void applyHover();
    void layoutChildren();
    qreal panelTextWidth(const QRectF& panel, const InfoPanel& info) const;
    void paintInfoPanel(QPainter& painter, const QRectF& card, const InfoPanel& panel);

    Look m_look;
    std::function<void()> m_onTap;
    QSizeF m_cardSize{320, 180};
    bool m_isHovered = false;
    bool m_pointerHover = false;
    bool m_keyboardFocus = false;
    bool m_pressed = false;
    bool m_loadsWhenShown = true;
    double m_hover = 0.0;
    QPointer<QVariantAnimation> m_hoverAnimation;
    LibraryCircleButton* m_deleteButton = nullptr;
    LibraryCircleButton* m_actionButton = nullptr;
    ActivitySpinner* m_spinner = nullptr;
    QImage m_thumbnail;
    bool m_thumbnailLoading = false;
    bool m_wantsThumbnail = false;
};

} // namespace muralis
