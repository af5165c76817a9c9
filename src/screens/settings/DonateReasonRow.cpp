/*
 * Builds one reason card as a frosted rounded box. An accent symbol sits centred above a title and
 * a description, each clamped to a fixed number of lines. A bottom stretch keeps that content at
 * the top when the row makes this card taller than its content.
 */
#include "screens/settings/DonateReasonRow.h"

#include "kit/ClampedLabel.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"

#include <QVBoxLayout>

namespace muralis {

DonateReasonRow::DonateReasonRow(const QString& icon, const QString& title, const QString& description, QWidget* parent)
    : RoundedBox(
        {CornerRadius, materialColor(Material::UltraThin), Palette::withOpacity(Palette::secondaryLabel(), 0.1), 1},
        parent)
{
    // The four cards share the row equally, whatever their texts.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(PaddingX, PaddingY, PaddingX, PaddingY);
    column->setSpacing(Spacing);
    auto* symbol = new SymbolView(icon, SymbolSize, Palette::accent(), this);
    // Every card uses the same frame, larger than the symbol itself, so all cards' texts begin at
    // the same height.
    symbol->setFixedSize(SymbolFrame, SymbolFrame);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(TextSpacing);
    m_title = new ClampedLabel(title, Palette::font(TitleSize, QFont::Medium), Palette::primaryLabel(), TitleLines,
                               Qt::AlignHCenter, this);
    texts->addWidget(m_title);
    m_description = new ClampedLabel(description, Palette::font(DescriptionSize), Palette::secondaryLabel(),
                                     DescriptionLines, Qt::AlignHCenter, this);
    texts->addWidget(m_description);
    column->addLayout(texts);
    // Takes up the extra height when the row gives this card more than its content needs.
    column->addStretch(1);
}

} // namespace muralis
