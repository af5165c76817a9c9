#pragma once

#include <QWidget>

class QLabel;

namespace muralis {

// The sidebar's header card: the application's icon, title and subtitle on a
// frosted rounded card.
class LogoHeaderView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int IconFrame = 48;
    static constexpr qreal IconRadius = 12;
    static constexpr qreal FallbackSymbolSize = 32;
    static constexpr qreal TitleSize = 18;
    static constexpr qreal SubtitleSize = 12;
    static constexpr int PaddingX = 20;
    static constexpr int PaddingY = 16;
    static constexpr int OuterPaddingX = 16;
    static constexpr qreal CardRadius = 20;
    static constexpr qreal ShadowRadius = 12;
    static constexpr qreal ShadowOffsetY = 6;
    // Room below and above the card for its shadow.
    static constexpr int ShadowRoom = 14;

    explicit LogoHeaderView(QWidget* parent = nullptr);

    // The application's own icon image, when one is bundled (":/images/icon.png").
    static QString iconResource();

    static constexpr qreal SmallestTitleSize = 13;

    // The largest title size, at most `TitleSize`, at which each word of `title` fits
    // `width` (a long word such as "Hintergrundbilder" cannot wrap) and its lines
    // break only at spaces, never inside a word of a script without spaces; the
    // smallest size when none does.
    static int fittedTitleSize(const QString& title, int width);
    // `title` with its words held whole where their script lets a line end between
    // any two letters (Chinese, Japanese): lines then part only at spaces.
    static QString joinedWords(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF cardRect() const;
    void fitTitle();

    QLabel* m_title = nullptr;
};

} // namespace muralis
