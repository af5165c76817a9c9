#pragma once

#include <QAbstractButton>

#include <functional>

namespace muralis {

// The round close button of the library sheets: a bold cross on a frosted
// circle with a light rim and a soft double shadow. Only the circle takes clicks;
// the widget keeps room around it for the shadow.
class PreviewCloseButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int Diameter = 44;
    static constexpr qreal SymbolSize = 18;
    static constexpr int ShadowRoom = 28;

    explicit PreviewCloseButton(std::function<void()> action, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(Diameter + 2 * ShadowRoom, Diameter + 2 * ShadowRoom); }
    // The circle, in this widget's coordinates.
    QRectF circleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace muralis
