#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <functional>

class QVariantAnimation;

namespace muralis {

// Which library page made a chip; both look and behave the same.
enum class ChipType {
    download,
    local,
};

// A selectable rounded chip: accent fill and white text when selected, an outline
// otherwise. The title is shown as given; the caller owns the selection.
class FilterChip final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal TextSize = 13;
    static constexpr int PaddingX = 16;
    static constexpr int PaddingY = 8;
    static constexpr int OuterX = 4;
    static constexpr int OuterY = 6;
    static constexpr qreal CornerRadius = 20;
    static constexpr int SelectionMs = 200;

    FilterChip(const QString& title, bool isSelected, ChipType chipType, std::function<void()> action,
               QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    ChipType chipType() const { return m_chipType; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
    ChipType m_chipType;
    double m_selection; // 0 (not selected) .. 1 (selected), animated
    QPointer<QVariantAnimation> m_animation;
};

} // namespace muralis
