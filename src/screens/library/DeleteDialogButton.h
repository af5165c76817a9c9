#pragma once

#include "kit/HoverButton.h"

class QPainter;

namespace muralis {

// The Cancel look of the downloads delete dialog: a frosted rounded button with a
// grey rim that grows a little and fades under the pointer.
namespace CancelButtonStyle {
void makeBody(QPainter& painter, const QRectF& rect, const QString& label, double hover);
}
// Its Delete look: a red rounded button with white text.
namespace DeleteButtonStyle {
void makeBody(QPainter& painter, const QRectF& rect, const QString& label, double hover);
}

// A 120 by 44 button of the downloads delete dialog, drawn in one of the two looks.
class DeleteDialogButton final : public HoverButton {
    Q_OBJECT
public:
    enum class Kind { cancel, remove };
    static constexpr int Width = 120;
    static constexpr int Height = 44;
    static constexpr qreal CornerRadius = 12;
    static constexpr qreal HoverScale = 1.05;
    static constexpr qreal TextSize = 15;
    static constexpr int HoverMs = 200;

    DeleteDialogButton(Kind kind, const QString& label, QWidget* parent = nullptr);
    Kind kind() const { return m_kind; }
    QSize sizeHint() const override { return QSize(Width, Height); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
};

} // namespace muralis
