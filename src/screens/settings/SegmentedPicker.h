#pragma once

#include <QStringList>
#include <QWidget>

namespace muralis {

// A row of segments of which one is chosen, in the desktop's segmented look: a
// grey rounded trough with the chosen segment raised in white. A click on another
// segment chooses it and signals; a click on the chosen one changes nothing.
class SegmentedPicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal TextSize = 13;
    static constexpr int Height = 26;
    static constexpr int SegmentPaddingX = 14;
    static constexpr int MinimumPaddingX = 4;
    static constexpr qreal CornerRadius = 7;
    static constexpr int Inset = 2;

    SegmentedPicker(const QStringList& titles, int currentIndex, QWidget* parent = nullptr);

    QStringList titles() const { return m_titles; }
    int currentIndex() const { return m_current; }
    // Chooses a segment without signalling (the value came from elsewhere).
    void setCurrentIndex(int index);
    // The segment under `point`, -1 for none.
    int segmentAt(const QPoint& point) const;
    QRect segmentRect(int index) const;
    // The title as painted in its segment: whole, or elided with an ellipsis when even
    // the widths shared out by need leave it too little room.
    QString shownTitle(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user chose another segment.
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int index);
    // The right edge of each segment, from the left, over the inner width.
    QList<qreal> segmentEdges() const;

    QStringList m_titles;
    int m_current;
    int m_pressed = -1;
};

} // namespace muralis
