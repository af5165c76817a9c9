#pragma once

#include <QColor>
#include <QWidget>

namespace muralis {

// One bundled symbol drawn in a colour at a size, in a square of that size.
class SymbolView final : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, qreal pixelSize, const QColor& color, QWidget* parent = nullptr);

    void setSymbol(const QString& name);
    QString symbol() const { return m_name; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    // Draws the symbol scaled about its centre (1.0: its own size); give the view a
    // larger fixed size to keep a symbol scaled above 1 whole.
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_pixelSize;
    QColor m_color;
    qreal m_scale = 1.0;
};

} // namespace muralis
