#pragma once

#include <QPushButton>

namespace muralis {

// The text buttons of small windows and sheets, in two looks: primary (white text
// on the accent colour, the confirming button) and secondary (primary text on a
// thin veil). Both fade to 0.8 and shrink to 0.98 while pressed; a disabled button
// is drawn at half strength.
class SheetButton final : public QPushButton {
    Q_OBJECT
public:
    enum class Style { primary, secondary };

    static constexpr qreal TextSize = 14;
    static constexpr int PaddingX = 20;
    static constexpr int PaddingY = 8;
    static constexpr qreal CornerRadius = 8;
    static constexpr qreal PressedOpacity = 0.8;
    static constexpr qreal PressedScale = 0.98;

    SheetButton(const QString& text, Style style, QWidget* parent = nullptr);

    Style style() const { return m_style; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
};

} // namespace muralis
