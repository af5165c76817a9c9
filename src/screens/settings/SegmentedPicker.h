#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QAbstractButton;

namespace muralis {

// A row of segments of which one is chosen, in the desktop's segmented look: a
// grey rounded trough with the chosen segment raised in white. A click on another
// segment chooses it and signals; a click on the chosen one changes nothing. For
// the keyboard and a screen reader it is a group of radio buttons named by the
// picker's accessible name: Tab stops on the chosen segment, the arrow keys choose
// the next or the previous one (going round), as the Toggle action chooses one.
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

    // The segment's radio button, which takes the focus and a screen reader's actions.
    QAbstractButton* segmentButton(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user chose another segment.
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void choose(int index);
    void placeSegments();
    void updateTabStop();
    // The segment `step` away from the chosen one, going round; the focus goes with it.
    void chooseBeside(int step);
    // The right edge of each segment, from the left, over the inner width.
    QList<qreal> segmentEdges() const;

    QStringList m_titles;
    QList<QAbstractButton*> m_segments;
    int m_current;
    int m_pressed = -1;
};

} // namespace muralis
