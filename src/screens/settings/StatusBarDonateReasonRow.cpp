/*
 * Builds one donation reason as a horizontal row. The accent-coloured symbol sits in a fixed-width
 * frame pinned to the top. Beside it is a column with a wrapping medium-weight title over a
 * description clamped to DescriptionLines lines.
 */
#include "screens/settings/StatusBarDonateReasonRow.h"

#include "kit/ClampedLabel.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace muralis {

StatusBarDonateReasonRow::StatusBarDonateReasonRow(const QString& icon, const QString& title,
                                                   const QString& description, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing);
    auto* symbol = new SymbolView(icon, SymbolSize, Palette::accent(), this);
    // The fixed frame width lines up the text columns of every reason, however wide each symbol is
    // drawn.
    symbol->setFixedWidth(SymbolFrameWidth);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(TextSpacing);
    // The title wraps instead of clamping, so a long translation adds lines rather than being cut.
    QLabel* titleLabel = makePlainLabel(title, Palette::font(TitleSize, QFont::Medium), Palette::primaryLabel(), this);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    m_description = new ClampedLabel(description, Palette::font(DescriptionSize), Palette::secondaryLabel(),
                                     DescriptionLines, Qt::AlignLeft, this);
    texts->addWidget(m_description);
    // Stretch 1 hands the texts all the width left after the symbol and spacing.
    row->addLayout(texts, 1);
}

} // namespace muralis
