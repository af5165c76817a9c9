#pragma once

#include "kit/HoverButton.h"

#include <QColor>

namespace muralis {

// The round buttons on the library cards: a symbol on a filled (and maybe
// outlined) circle, whose colours change while the pointer is over it.
class LibraryCircleButton final : public HoverButton {
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        int diameter = 32;
        qreal symbolSize = 14;
        QColor fill;
        QColor hoverFill;
        QColor symbolColor;
        QColor hoverSymbolColor;
        QColor stroke = Qt::transparent; // 1 wide when not transparent
        QString nameKey;                 // the text key of what the button does, its accessible name
    };
    static constexpr int HoverMs = 150;

    // Trash on a faint white circle with a white rim; the trash turns red under the pointer.
    static Look deleteLook();
    // A desktop computer on an accent circle.
    static Look setAsWallpaperLook();

    LibraryCircleButton(const Look& look, std::function<void()> action, QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    QSize sizeHint() const override { return QSize(m_look.diameter, m_look.diameter); }
    // The symbol's colour as drawn now.
    QColor shownSymbolColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Look m_look;
};

} // namespace muralis
