#pragma once

#include <QWidget>

namespace muralis {

// The play badge of a video card: a white "play.circle.fill" on a round black
// veil. A widget of its own so that it stays above the card's hover preview.
class VideoBadge final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal SymbolSize = 22;

    explicit VideoBadge(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace muralis
