#pragma once

#include "kit/NoticeOverlay.h"

#include <QPointer>

#include <functional>

class QLabel;

namespace muralis {

class CircularProgressView;
class NoticeCardFrame;
class ActivitySpinner;

// The small card in a corner (the bottom trailing one unless told otherwise) that
// shows whichever notice matters most: a spinner, a progress ring, a check mark
// for a success or a warning sign, the message, and for downloads the elapsed and remaining time and the
// number of downloads. Lets every click through to what lies under it.
class GlobalFloatingNotification final : public NoticeOverlay {
    Q_OBJECT
public:
    static constexpr int StackingOrder = 1000;
    static constexpr int EdgeDistance = 24;
    static constexpr int Spacing = 12;
    static constexpr int HorizontalPadding = 16;
    static constexpr int VerticalPadding = 12;
    static constexpr int TextSpacing = 4;
    static constexpr qreal CornerRadius = 18;
    static constexpr qreal SpinnerScale = 0.8;
    static constexpr qreal SpringResponse = 0.5;
    static constexpr qreal SpringDamping = 0.8;

    // Shows the notice centre's state.
    GlobalFloatingNotification(GlobalNotificationManager& notices, QWidget* parent);

    // What the card shows now, for checks: the indicator ("spinner", "ring", "done",
    // "warning" or empty), the spinner's tint, the ring, and the texts of the text column.
    QString indicatorKind() const;
    QColor spinnerTint() const;
    CircularProgressView* progressRing() const { return m_ring; }
    QStringList texts() const;
    // The part of this layer (which covers its parent) that the card covers while
    // it is shown or coming; empty while no card is shown.
    QRect coveredArea() const;
    // Notices the view under the layer shows in its own way (a preview shows its
    // item's download in its middle): the card leaves the notices out whose key
    // `shownElsewhere` claims. Call refresh() when its answers change.
    void setShownElsewhere(std::function<bool(const QString& key)> shownElsewhere);
    // Where the card sits: a view keeps a place free for it there.
    enum class Corner { bottomTrailing, topLeading };
    // The card's corner, its distance from the layer's two edges there, and its
    // widest (0: as wide as the layer allows); a long message wraps within it.
    void setPlace(Corner corner, int edgeDistance, int maximumWidth = 0);

signals:
    void coveredAreaChanged();

protected:
    bool wantsCard() const override;
    void updateCard() override;
    QRect cardGeometry() const override;
    void paintTransition(QPainter& painter, qreal amount, const QPixmap& snapshot, const QRect& geometry) override;
    void changeEvent(QEvent* event) override;
    void cardChanged() override;

private:
    void showIndicator(QWidget* indicator);
    void fitMessage() const;

    NoticeCardFrame* m_frame = nullptr;
    QWidget* m_indicatorHolder = nullptr;
    QPointer<ActivitySpinner> m_spinner;
    QPointer<CircularProgressView> m_ring;
    QPointer<QWidget> m_warning;
    QPointer<QWidget> m_done; // a success's check mark
    QLabel* m_message = nullptr;
    QWidget* m_timesRow = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_remaining = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_totalTasks = nullptr;
    QRect m_coveredArea;
    std::function<bool(const QString&)> m_shownElsewhere;
    Corner m_corner = Corner::bottomTrailing;
    int m_edgeDistance = EdgeDistance;
    int m_maximumWidth = 0;
};

} // namespace muralis
