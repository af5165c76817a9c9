#pragma once

#include <QColor>
#include <QWidget>

namespace muralis {

// A bundled picture (AppImages) shown at a fixed size, aspect kept and centred,
// on an optional background, clipped to rounded corners.
class AppImageView final : public QWidget {
    Q_OBJECT
public:
    AppImageView(const QString& name, const QSize& size, qreal cornerRadius = 0,
                 const QColor& background = Qt::transparent, QWidget* parent = nullptr);

    QString imageName() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_cornerRadius;
    QColor m_background;
};

} // namespace muralis
