#pragma once

#include <QWidget>

namespace muralis {

class ClampedLabel;

// One reason of the donation window: a symbol beside a title and a description of
// at most two lines.
class StatusBarDonateReasonRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Spacing = 12;
    static constexpr int TextSpacing = 2;
    static constexpr qreal SymbolSize = 16;
    static constexpr int SymbolFrameWidth = 20;
    static constexpr qreal TitleSize = 12;
    static constexpr qreal DescriptionSize = 11;
    static constexpr int DescriptionLines = 2;

    StatusBarDonateReasonRow(const QString& icon, const QString& title, const QString& description,
                             QWidget* parent = nullptr);

    ClampedLabel* descriptionLabel() const { return m_description; }

private:
    ClampedLabel* m_description;
};

} // namespace muralis
