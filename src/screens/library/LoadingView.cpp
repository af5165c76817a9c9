/*
 * Builds the loading card on the StatusCard frame: an accent-coloured spinner, then the localized
 * loading text below it, both centred horizontally in the card's content layout in that
 * top-to-bottom order.
 */
#include "screens/library/LoadingView.h"

#include "core/LocalizationManager.h"
#include "kit/ActivitySpinner.h"
#include "kit/Labels.h"
#include "kit/Palette.h"

#include <QVBoxLayout>

namespace muralis {

namespace {
// Scale factor handed to the spinner, and the point size of the loading text in medium weight.
constexpr qreal SpinnerScale = 1.4;
constexpr qreal TextSize = 18;
} // namespace

LoadingView::LoadingView(QWidget* parent) : StatusCard(parent)
{
    auto* spinner = new ActivitySpinner(card());
    spinner->setColor(Palette::accent());
    spinner->setScale(SpinnerScale);
    contentLayout()->addWidget(spinner, 0, Qt::AlignHCenter);

    auto* text = makePlainLabel(L(QStringLiteral("loading_wallpapers")), Palette::font(TextSize, QFont::Medium),
                                Palette::primaryLabel(), card());
    text->setAlignment(Qt::AlignCenter);
    contentLayout()->addWidget(text, 0, Qt::AlignHCenter);
}

} // namespace muralis
