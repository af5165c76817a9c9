#pragma once

#include <QColor>
#include <QWidget>

namespace muralis {

// A plain rounded rectangle behind whatever its layout holds: a fill and, when its
// colour is not clear, a stroke drawn just inside the edge.
class RoundedBox : public QWidget {
    Q_OBJECT
public:
    struct Look {
        qreal cornerRadius = 12;
        QColor fill;
        QColor stroke = Qt::transparent;
        qreal strokeWidth = 1;
    };

    explicit RoundedBox(const Look& look, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    void setLook(const Look& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

} // namespace muralis
