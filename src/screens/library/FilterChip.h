#pragma once

#include "kit/SelectableChip.h"

namespace muralis {

// Which library page made a chip; both look and behave the same.
enum class ChipType {
    download,
    local,
};

// A selectable rounded chip: accent fill and white text when selected, an outline
// otherwise. The title is shown as given; the caller owns the selection.
class FilterChip final : public SelectableChip {
    Q_OBJECT
public:
    static constexpr int OuterX = 4;
    static constexpr int OuterY = 6;

    FilterChip(const QString& title, bool isSelected, ChipType chipType, std::function<void()> action,
               QWidget* parent = nullptr);

    ChipType chipType() const { return m_chipType; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChipType m_chipType;
};

} // namespace muralis
