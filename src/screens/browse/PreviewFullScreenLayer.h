#pragma once

#include "platform/Scheduler.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace muralis {

class CloseButton;

// The preview's full-screen view of a photo: the picture fitted on black over the
// whole sheet. A click anywhere leaves it. A round close button in the top-trailing
// corner shows when the layer opens and whenever the pointer moves, and fades out
// 3 s later unless the pointer rests on it.
class PreviewFullScreenLayer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int CloseButtonSize = 60;
    static constexpr qreal CloseSymbolSize = 20;
    static constexpr int CloseInset = 20;
    static constexpr qreal CloseHoverScale = 1.15;
    static constexpr int FadeMs = 300;
    static constexpr Scheduler::Duration CloseHideDelay{3000};

    PreviewFullScreenLayer(Scheduler& scheduler, QWidget* parent = nullptr);

    void setImage(const QImage& image);
    // Shows the layer and its close button (its appearance step).
    void open();

    bool isCloseShown() const { return m_showClose; }
    bool isCloseHovered() const;
    CloseButton* closeButton() const { return m_close; }

    // Shows the close button and schedules a check that hides it unless hovered.
    void revealFullScreenClose();

signals:
    // A click on the black, on the picture or on the close button.
    void exitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setCloseShown(bool shown);

    Scheduler& m_scheduler;
    QImage m_image;
    QPixmap m_fitted;
    CloseButton* m_close = nullptr;
    QGraphicsOpacityEffect* m_closeOpacity = nullptr;
    QPointer<QVariantAnimation> m_fade;
    bool m_showClose = false;
};

} // namespace muralis
