#pragma once

#include "app/components/NoticeOverlay.h"

#include <QPointer>

class QLabel;
class QVBoxLayout;

namespace muralis {

class CircularProgressView;
class NoticeCardFrame;
class ActivitySpinner;

// While a wallpaper is being set, dims the whole of its parent and shows a large
// card in the middle with a spinner or a progress ring and the message. The dimmed
// layer takes the clicks meant for what lies under it.
class DesktopCenterNotification final : public NoticeOverlay {
    Q_OBJECT
public:
    static constexpr int kStackingOrder = 2000;
    static constexpr int kPadding = 40;
    static constexpr int kSpacing = 24;
    static constexpr int kRingSpacing = 16;
    static constexpr qreal kCornerRadius = 24;
    static constexpr qreal kDimOpacity = 0.7;
    static constexpr qreal kSpinnerScale = 1.5;
    static constexpr qreal kInitialScale = 0.8;
    static constexpr qreal kSpringResponse = 0.6;
    static constexpr qreal kSpringDamping = 0.8;

    // Shows the notice centre's state.
    DesktopCenterNotification(GlobalNotificationManager& notices, QWidget* parent);

    // What the card shows now, for checks.
    CircularProgressView* progressRing() const { return m_ring; }
    bool showsSpinner() const;
    QStringList texts() const;

protected:
    bool wantsCard() const override;
    void updateCard() override;
    QRect cardGeometry() const override;
    void paintTransition(QPainter& painter, qreal amount, const QPixmap& snapshot, const QRect& geometry) override;
    void paintBackdrop(QPainter& painter) override;

private:
    void fitMessage() const;

    NoticeCardFrame* m_frame = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QPointer<ActivitySpinner> m_spinner;
    QPointer<QWidget> m_progressBox;
    QPointer<CircularProgressView> m_ring;
    QPointer<QLabel> m_percent;
    QLabel* m_message = nullptr;
};

} // namespace muralis
