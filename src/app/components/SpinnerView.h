#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace muralis {

// An indeterminate circular spinner: a ring of bars that fade one after another,
// tinted with one colour and drawn at a scale of the regular size.
class SpinnerView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRegularSize = 32;

    explicit SpinnerView(const QColor& tint, qreal scale = 1.0, QWidget* parent = nullptr);

    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    qreal scale() const { return m_scale; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_tint;
    qreal m_scale = 1.0;
    int m_step = 0;
    QVariantAnimation* m_rotation = nullptr;
};

} // namespace muralis
