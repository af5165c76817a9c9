/*
 * Shows a rounded card with a spinner above a localized waiting message, and fades it in and out.
 * The constructor starts it hidden at opacity zero. setLoading drives a fade on one shared opacity
 * effect and hides the card only once a fade out reaches zero.
 */
#include "screens/browse/WallpapersLoadingOverlay.h"

#include "core/LocalizationManager.h"
#include "kit/ActivitySpinner.h"
#include "kit/Labels.h"
#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

namespace muralis {

WallpapersLoadingOverlay::WallpapersLoadingOverlay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wallpapersLoading"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Padding, Padding, Padding, Padding);
    layout->setSpacing(Spacing);
    layout->setAlignment(Qt::AlignCenter);

    m_spinner = new ActivitySpinner(this);
    m_spinner->setScale(SpinnerScale);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_text = makePlainLabel(L(QStringLiteral("loading_wallpapers_please_wait")), Palette::font(TextSize, QFont::Medium),
                            Palette::secondaryLabel(), this);
    m_text->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_text, 0, Qt::AlignHCenter);

    m_opacity = new QGraphicsOpacityEffect(this);
    // Starting at zero and hidden lets the first setLoading(true) fade in from clear instead of
    // popping in.
    m_opacity->setOpacity(0.0);
    setGraphicsEffect(m_opacity);
    hide();
}

void WallpapersLoadingOverlay::setLoading(bool loading)
{
    // A repeated state returns early, so a running fade is not restarted.
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (loading) {
        // A hidden widget paints nothing, so it must be shown before the fade in begins.
        show();
        raise();
    }
    Motion::animate(this, m_fade, m_opacity->opacity(), loading ? 1.0 : 0.0, FadeMs, Motion::easeInOut(),
                    [this](double value) {
                        m_opacity->setOpacity(value);
                        // Reads m_loading at each step, so a late step at zero after loading
                        // turned back on leaves the card shown.
                        if (!m_loading && value <= 0.0)
                            hide();
                    });
}

void WallpapersLoadingOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the translucent background, the area outside the rounded corners stays clear.
    painter.fillPath(Painting::roundedRect(QRectF(rect()), CornerRadius), materialColor(Material::Regular));
}

} // namespace muralis
