#pragma once

#include "kit/SelectableChip.h"
#include "screens/browse/FilterChipType.h"

class QVariantAnimation;

namespace muralis {

// A selectable capsule of the filter bar in the accent colour of its kind: filled
// with the accent when selected, tinted under the pointer, frosted otherwise. The
// caller owns the selection and redraws the chip with setSelected().
class WallpaperFilterChip final : public SelectableChip {
    Q_OBJECT
public:
    static constexpr qreal HoverScale = 1.05;
    static constexpr int HoverMs = 200;
    // Room around the capsule for the hover scale and the shadow. Containers space
    // chips by 2 * Margin less, so the visible gaps stay as designed.
    static constexpr int Margin = 3;

    WallpaperFilterChip(const QString& title, bool isSelected, FilterChipType chipType, std::function<void()> action,
                        QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    FilterChipType chipType() const { return m_chipType; }

    // The colours the chip draws with in its current state.
    QColor foregroundColor() const;
    QColor strokeColor() const;
    qreal strokeWidth() const { return m_hovered ? 1.5 : 1.0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
    FilterChipType m_chipType;
    double m_hover = 0.0; // 0 .. 1, animated
    QPointer<QVariantAnimation> m_hoverAnimation;
};

} // namespace muralis
