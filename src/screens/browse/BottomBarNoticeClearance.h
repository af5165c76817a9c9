#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QBoxLayout;
class QWidget;

namespace muralis {

class GlobalFloatingNotification;

// Keeps a bar fixed at the bottom of a page (the online page's page navigator)
// clear of the window's floating notice card: while the card would cover the bar,
// the bar's bottom margin grows to the card's top, so the bar rises above it; once
// the card has gone the bar sits at its own padding again. The scrolling area above
// the bar gives up the room.
class BottomBarNoticeClearance final : public QObject {
    Q_OBJECT
public:
    // Room left between the bar and the card.
    static constexpr int NoticeGap = 8;

    // `bar` is laid out by `layout`, whose bottom margin is `padding` when no card is near.
    BottomBarNoticeClearance(QWidget* bar, QBoxLayout* layout, int padding);

    // The bar's bottom margin now.
    int bottomMargin() const;
    // Measures again what the notice cards of the window cover.
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followNotices();

    QWidget* m_bar;
    QBoxLayout* m_layout;
    int m_padding;
    QList<QPointer<GlobalFloatingNotification>> m_followed;
};

} // namespace muralis
