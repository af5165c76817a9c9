#pragma once

#include <QComboBox>

namespace muralis {

// A pop-up menu button: the chosen option's text on a light rounded button with a
// chevron; a click opens the list of options. It is as wide as its longest option
// needs, at least the width it is made with and at most MaximumWidth. The wheel
// scrolls the page around it instead of changing the choice. A screen reader hears
// its accessible name (the setting) and the chosen option as its value.
class MenuPicker final : public QComboBox {
    Q_OBJECT
public:
    static constexpr int Height = 28;
    static constexpr qreal CornerRadius = 7;
    static constexpr qreal TextSize = 14;
    static constexpr int MaximumWidth = 280;

    explicit MenuPicker(int width, QWidget* parent = nullptr);

    // The width left for the chosen option's text on a picker `width` wide; a
    // longer text (past MaximumWidth) is cut short with an ellipsis.
    static qreal textWidth(int width);
    // `text` as the picker paints it in `room` (shortened with an ellipsis when it
    // does not fit), measured to the fraction of a pixel as the painter lays it out.
    static QString shownText(const QFont& font, const QString& text, qreal room);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_width;
    bool m_hovered = false;
};

} // namespace muralis
