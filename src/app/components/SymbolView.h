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

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_pixelSize;
    QColor m_color;
};

} // namespace muralis
