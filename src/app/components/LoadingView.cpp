/*
 * Builds a status card with a spinner in the accent colour, scaled by 1.4, above a centred
 * medium-weight loading text. Both are children of card() and are centred horizontally in its
 * content layout.
 */
#include "app/components/LoadingView.h"

#include "app/components/ActivitySpinner.h"
#include "app/components/Labels.h"
#include "app/components/Palette.h"
#include "core/LocalizationManager.h"

#include <QVBoxLayout>

namespace muralis {

namespace {
constexpr qreal SpinnerScale = 1.4;
constexpr qreal TextSize = 18;
} // namespace

LoadingView::LoadingView(QWidget* parent) : StatusCard(parent)
{
    auto* spinner = new ActivitySpinner(card());
    spinner->setColor(Palette::accent());
    spinner->setScale(SpinnerScale);
    contentLayout()->addWidget(spinner, 0, Qt::AlignHCenter);

    // The text is looked up once, at construction, and the label is not updated again here.
    auto* text = makePlainLabel(L(QStringLiteral("loading_wallpapers")), Palette::font(TextSize, QFont::Medium),
                                Palette::primaryLabel(), card());
    text->setAlignment(Qt::AlignCenter);
    contentLayout()->addWidget(text, 0, Qt::AlignHCenter);
}

} // namespace muralis
