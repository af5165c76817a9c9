#pragma once

#include <QWidget>

class QVBoxLayout;

namespace muralis {

// The frame shared by the loading, error and empty cards: a frosted rounded card
// with a light outline and a soft shadow, centred in all the room it is given.
class StatusCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int Spacing = 20;
    static constexpr int Padding = 40;
    static constexpr qreal CornerRadius = 24;
    static constexpr qreal ShadowRadius = 20;
    static constexpr qreal ShadowOffsetY = 10;

    explicit StatusCard(QWidget* parent = nullptr);

    // The card itself (the centred frame), for tests and layout checks.
    QWidget* card() const { return m_card; }

protected:
    // The card's contents, top to bottom, centred.
    QVBoxLayout* contentLayout() const { return m_content; }

private:
    QWidget* m_card = nullptr;
    QVBoxLayout* m_content = nullptr;
};

} // namespace muralis
