#pragma once

#include "screens/settings/RoundedBox.h"

namespace muralis {

class ClampedLabel;

// One reason card of the donation page: a symbol over a title (at most two lines)
// and a description (at most three), centred, on a frosted rounded panel.
class DonateReasonRow final : public RoundedBox {
    Q_OBJECT
public:
    static constexpr int Spacing = 8;
    static constexpr int TextSpacing = 4;
    static constexpr qreal SymbolSize = 20;
    static constexpr int SymbolFrame = 32;
    static constexpr qreal TitleSize = 14;
    static constexpr qreal DescriptionSize = 12;
    static constexpr int TitleLines = 2;
    static constexpr int DescriptionLines = 3;
    static constexpr int PaddingX = 8;
    static constexpr int PaddingY = 12;
    static constexpr qreal CornerRadius = 12;

    DonateReasonRow(const QString& icon, const QString& title, const QString& description, QWidget* parent = nullptr);

    ClampedLabel* titleLabel() const { return m_title; }
    ClampedLabel* descriptionLabel() const { return m_description; }

private:
    ClampedLabel* m_title;
    ClampedLabel* m_description;
};

} // namespace muralis
