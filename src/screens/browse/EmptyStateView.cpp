#include "screens/browse/EmptyStateView.h"

#include "core/LocalizationManager.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"

#include <QVBoxLayout>

namespace muralis {

namespace {
constexpr qreal SymbolSize = 56;
constexpr qreal TitleSize = 20;
constexpr qreal MessageSize = 16;
} // namespace

EmptyStateView::EmptyStateView(QWidget* parent) : StatusCard(parent)
{
    contentLayout()->addWidget(
        new SymbolView(QStringLiteral("photo.on.rectangle"), SymbolSize, Palette::secondaryLabel(), card()), 0,
        Qt::AlignHCenter);
    auto* title = makePlainLabel(L(QStringLiteral("loading_wallpapers")), Palette::font(TitleSize, QFont::DemiBold),
                                 Palette::primaryLabel(), card());
    title->setAlignment(Qt::AlignCenter);
    contentLayout()->addWidget(title, 0, Qt::AlignHCenter);
    auto* message = makePlainLabel(L(QStringLiteral("loading_please_wait")), Palette::font(MessageSize),
                                   Palette::secondaryLabel(), card());
    message->setAlignment(Qt::AlignCenter);
    contentLayout()->addWidget(message, 0, Qt::AlignHCenter);
}

} // namespace muralis
