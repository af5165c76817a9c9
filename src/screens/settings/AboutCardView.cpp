/*
 * Builds one about-page card: the RoundedBox base gets the corner radius, an ultra-thin material
 * fill and a 1-pixel outline at 20% of the secondary label colour, and a padded column stacks the
 * symbol-and-title row above the given content widget.
 */
#include "screens/settings/AboutCardView.h"

#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace muralis {

AboutCardView::AboutCardView(const QString& title, const QString& icon, const QColor& iconColor, QWidget* content,
                             QWidget* parent)
    : RoundedBox(
        {CornerRadius, materialColor(Material::UltraThin), Palette::withOpacity(Palette::secondaryLabel(), 0.2), 1},
        parent)
    , m_title(title)
    , m_content(content)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(PaddingX, PaddingY, PaddingX, PaddingY);
    column->setSpacing(Spacing);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(TitleSpacing);
    titleRow->addWidget(new SymbolView(icon, SymbolSize, iconColor, this));
    titleRow->addWidget(
        makePlainLabel(title, Palette::font(TitleSize, QFont::DemiBold), Palette::primaryLabel(), this));
    // The stretch takes the spare width, so the symbol and title stay together at the leading
    // edge.
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    // Reparenting makes the card own the content and delete it with itself, even when the caller
    // passed a widget without a parent.
    content->setParent(this);
    column->addWidget(content);
}

} // namespace muralis
