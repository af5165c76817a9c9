#pragma once

#include <QWidget>

namespace muralis {

// The compact donation view of the separate donation window: thanks, four reasons
// and the two bundled payment pictures. It loads nothing and reacts to nothing.
class StatusBarDonateView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Spacing = 24;
    static constexpr int PaddingY = 24;
    static constexpr int SectionPaddingX = 20;
    static constexpr int HeaderSpacing = 12;
    static constexpr int ThanksSpacing = 16;
    static constexpr int ReasonsSpacing = 12;
    static constexpr int ReasonRowsSpacing = 8;
    static constexpr int CodesSpacing = 40;
    static constexpr int CodesPaddingTop = 8;
    static constexpr int CodeSpacing = 12;
    static constexpr QSize CodeSize{120, 120};
    static constexpr qreal CodeCornerRadius = 8;
    static constexpr int FooterPaddingTop = 8;
    static constexpr qreal HeartSize = 48;
    // The window's text styles: title, headline, subheadline, body and caption.
    static constexpr qreal TitleSize = 22;
    static constexpr qreal HeadlineSize = 14;
    static constexpr qreal SubheadlineSize = 12;
    static constexpr qreal BodySize = 13;
    static constexpr qreal CaptionSize = 11;

    explicit StatusBarDonateView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace muralis
