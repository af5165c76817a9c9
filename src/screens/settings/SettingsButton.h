#pragma once

#include "app/components/HoverButton.h"

#include <QColor>

namespace muralis {

// The small buttons of the setting rows: an optional symbol and a title on a
// rounded background, sized by their content.
//   prominent: accent fill, white label (the apply and change buttons);
//   bordered:  light fill with a thin border, primary label unless told otherwise;
//   plain:     the label alone (symbol buttons such as copy and clear).
class SettingsButton final : public HoverButton {
    Q_OBJECT
public:
    enum class Style { prominent, bordered, plain };

    static constexpr qreal CornerRadius = 6;
    static constexpr qreal PaddingX = 12;
    static constexpr qreal PaddingY = 6;
    static constexpr qreal SymbolSpacing = 6;

    SettingsButton(const QString& title, Style style, std::function<void()> action, QWidget* parent = nullptr,
                   qreal textSize = 13);

    // A symbol before the title (or alone), at `size`, in `color` (none: the label colour).
    void setSymbol(const QString& name, qreal size, const QColor& color = {});
    QString symbol() const { return m_symbol; }
    void setLabelColor(const QColor& color);
    QColor labelColor() const;
    void setTitle(const QString& title);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Style m_style;
    QString m_symbol;
    qreal m_symbolSize = 12;
    QColor m_symbolColor;
    QColor m_labelColor;
};

} // namespace muralis
