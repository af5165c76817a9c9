#pragma once

#include "kit/NoticeOverlay.h"

#include <QPointer>

class QLabel;
class QVBoxLayout;

namespace muralis {

class BorderedButton;
class CircularProgressView;
class NoticeCardFrame;
class ActivitySpinner;

// While a wallpaper is being set, dims the whole of its parent and shows a large
// card in the middle with a spinner or a progress ring and the message. The dimmed
// layer takes the clicks meant for what lies under it. While the setting waits for
// a download the card offers "Cancel", which asks the notice centre to end it.
class WallpaperSettingOverlay final : public NoticeOverlay {
    Q_OBJECT
public:
    static constexpr int StackingOrder = 2000;
    static constexpr int Padding = 40;
    static constexpr int Spacing = 24;
    static constexpr int RingSpacing = 16;
    static constexpr qreal CornerRadius = 24;
    static constexpr qreal DimOpacity = 0.7;
    static constexpr qreal SpinnerScale = 1.5;
    static constexpr qreal InitialScale = 0.8;
    static constexpr qreal SpringResponse = 0.6;
    static constexpr qreal SpringDamping = 0.8;

    // Shows the notice centre's state.
    WallpaperSettingOverlay(GlobalNotificationManager& notices, QWidget* parent);

    // What the card shows now, for checks.
    CircularProgressView* progressRing() const { return m_ring; }
    bool showsSpinner() const;
    QStringList texts() const;
    // The card's Cancel button; shown only while the notice may be cancelled.
    BorderedButton* cancelButton() const { return m_cancel; }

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
    BorderedButton* m_cancel = nullptr;
};

} // namespace muralis
