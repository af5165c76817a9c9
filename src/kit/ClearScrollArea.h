#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

namespace muralis {

class GlobalFloatingNotification;

// A page's frameless scrolling area (made by makeClearScrollArea) that keeps its
// content clear of the window's floating notice card: while the card covers part
// of the area, the area's visible part ends above the card, so no control a person
// needs lies under it; scrolling still reaches everything. It keeps its top clear
// in the same way of a control floating over the pages (the language menu, marked
// with floatOverPages()). An area inside another such area leaves this to the outer one.
class ClearScrollArea final : public QScrollArea {
    Q_OBJECT
public:
    // Room left between the content's visible end and the card.
    static constexpr int NoticeGap = 8;
    // Room kept around the focused control when it is brought back into sight.
    static constexpr int FocusMargin = 12;

    explicit ClearScrollArea(QWidget* parent = nullptr);

    // How much of the area's bottom the content keeps clear of now.
    int bottomClearance() const { return m_clearance; }
    // How much of the area's top the content keeps clear of now.
    int topClearance() const { return m_topClearance; }
    // Marks `widget` as floating over the pages of its window: the areas it covers
    // keep their content clear of it.
    static void floatOverPages(QWidget* widget);
    // Measures again what the notice cards of the window cover.
    void updateClearance();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followNotices();
    // Room to keep at the top, below what floats over this area's top edge.
    int floatingClearance() const;

    QList<QPointer<GlobalFloatingNotification>> m_followed;
    QList<QPointer<QWidget>> m_floating;
    int m_clearance = 0;
    int m_topClearance = 0;
};

} // namespace muralis
