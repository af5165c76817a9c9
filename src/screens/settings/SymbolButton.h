#pragma once

#include "kit/HoverButton.h"

#include <QColor>

namespace muralis {

// A borderless button that is only a symbol (copy, clear, show the key), a little
// brighter under the pointer. Its tooltip says what it does, and names it.
class SymbolButton final : public HoverButton {
    Q_OBJECT
public:
    static constexpr qreal Padding = 2;

    SymbolButton(const QString& symbol, qreal size, const QColor& color, std::function<void()> action,
                 QWidget* parent = nullptr);

    void setSymbol(const QString& name, const QColor& color);
    QString symbol() const { return m_symbol; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_symbol;
    qreal m_size;
    QColor m_color;
};

} // namespace muralis
