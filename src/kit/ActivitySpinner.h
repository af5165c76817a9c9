#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace muralis {

// The indeterminate circular progress spinner: twelve spokes that fade in turn.
class ActivitySpinner final : public QWidget {
    Q_OBJECT
public:
    static constexpr int BaseSize = 32;

    explicit ActivitySpinner(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    // Scales the spinner about its centre (1.0: 32 x 32 pixels).
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    qreal m_scale = 1.0;
    int m_phase = 0;
    QVariantAnimation* m_spin = nullptr;
};

} // namespace muralis
