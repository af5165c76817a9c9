#pragma once

#include <QWidget>

namespace muralis {

class ActionButton;
class WallpaperActionButton;

// The row of pills at the foot of a hovered grid card: download, set as wallpaper
// and favourite, 12 apart. A row wider than the room the card gives it tightens
// step by step until it fits: first gaps of 6 and pills padded 8 at the sides, then
// the download and favourite pills show their icon alone, then the set pill too
// (a pill's hidden title becomes its tooltip). The bar is as large as its row.
class CardActionBar final : public QWidget {
    Q_OBJECT
public:
    // How far the row had to tighten, in the order tried.
    enum class Fit { natural, tight, sideIconsOnly, iconsOnly };
    Q_ENUM(Fit)

    static constexpr int Spacing = 12;
    static constexpr int TightSpacing = 6;

    // Takes the three pills in, left to right.
    CardActionBar(ActionButton* download, WallpaperActionButton* setWallpaper, ActionButton* favorite,
                  QWidget* parent = nullptr);

    // Tightens the row (or loosens it again) to the first step whose pills fit in
    // `room` pixels, the last step whatever it takes; lays the pills out and takes
    // the row's size. Call again when the room, a title or the set pill's chevron
    // changed.
    void fitTo(int room);
    Fit fit() const { return m_fit; }
    // The visible width of the row: its pills and the gaps between them, without
    // the room each pill keeps around itself for its hover growth and shadow.
    int rowWidth() const;

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply(Fit fit);
    int gap() const;
    void layoutRow();

    ActionButton* m_download;
    WallpaperActionButton* m_setWallpaper;
    ActionButton* m_favorite;
    Fit m_fit = Fit::natural;
};

} // namespace muralis
