/*
 * Draws the launch screen: a light background under a diagonal tinted wash, the logo, the
 * localized title and a child spinner widget. The first showing places the spinner and starts
 * three timed effects: the logo grows and fades in, the title fades in after a pause, and later
 * the spinner fades out and is hidden. paintEvent and placeSpinner both take their positions from
 * columnLayout, so the painted logo and title line up with the spinner widget. The delayed
 * callbacks hold a QPointer and do nothing once the view has been destroyed.
 */
#include "app/LaunchScreenView.h"

#include "core/LocalizationManager.h"
#include "kit/ActivitySpinner.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>

#include <chrono>

namespace muralis {

namespace {
constexpr double GradientOpacity = 0.3;
const QString FallbackSymbol = QStringLiteral("photo.on.rectangle.angled");
} // namespace

LaunchScreenView::LaunchScreenView(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_logo(logoResource())
{
    setObjectName(QStringLiteral("launchScreen"));
    m_spinner = new ActivitySpinner(this);
    m_spinner->setColor(Qt::white);
    m_spinner->setScale(SpinnerScale);
}

// Returns the first bundled path that exists, PNG before SVG; an empty result makes columnLayout
// use the smaller symbol size and makes paintEvent draw the fallback symbol instead of an image.
QString LaunchScreenView::logoResource()
{
    for (const QString& path : {QStringLiteral(":/images/AppIcon.png"), QStringLiteral(":/images/AppIcon.svg")}) {
        if (QFile::exists(path))
            return path;
    }
    return {};
}

void LaunchScreenView::startAnimations()
{
    // showEvent calls this on every showing, so without the flag each re-show would restart the
    // logo animation and queue two more delayed callbacks.
    if (m_started)
        return;
    m_started = true;
    // The logo grows from 0.8 and fades in.
    Motion::animate(this, m_logoAnimation, 0.0, 1.0, LogoMs, Motion::easeOut(), [this](double t) {
        // At t = 0.5 the scale is 0.9; at t = 1 it reaches full size, 1.0.
        m_logoScale = 0.8 + 0.2 * t;
        m_logoOpacity = t;
        update();
    });
    // The title fades in after a short pause.
    QPointer<LaunchScreenView> self(this);
    m_scheduler.runLater(std::chrono::milliseconds(TitleDelayMs), this, [self] {
        if (!self)
            return;
        // The animation starts from the title's current opacity, which is 0 unless something
        // changed it before the delay ran out.
        Motion::animate(self, self->m_titleAnimation, self->m_titleOpacity, 1.0, TitleMs, Motion::easeOut(),
                        [self](double t) {
                            self->m_titleOpacity = t;
                            self->update();
                        });
    });
    // The spinner leaves later; by then the launch screen has usually gone.
    m_scheduler.runLater(std::chrono::milliseconds(SpinnerHideDelayMs), this, [self] {
        if (!self)
            return;
        // From here isLoading() reports false, and columnLayout no longer counts the spinner's
        // height and spacing in the column's total.
        self->m_isLoading = false;
        Motion::animate(self, self->m_spinnerAnimation, 1.0, 0.0, SpinnerHideMs, Motion::easeOut(), [self](double t) {
            self->m_spinnerOpacity = t;
            // On the last frame the spinner is hidden and the opacity effect is left untouched.
            if (t <= 0.0) {
                self->m_spinner->hide();
                return;
            }
            // The opacity effect is created on the first frame, parented to the spinner, and
            // reused on every later frame.
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(self->m_spinner->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(self->m_spinner);
                self->m_spinner->setGraphicsEffect(effect);
            }
            effect->setOpacity(t);
        });
    });
}

LaunchScreenView::Layout LaunchScreenView::columnLayout() const
{
    const qreal logoSide = m_logo.isEmpty() ? LogoSymbolSize : LogoFrame;
    const QFontMetricsF title(Palette::font(TitleSize, QFont::Bold));
    const qreal titleHeight = title.height();
    const qreal spinnerSide = ActivitySpinner::BaseSize * SpinnerScale;
    // Example with an image, not loading and a title 32 high: total = 120 + 30 + 32 = 182, so the
    // logo's top sits 91 above the centre.
    const qreal total = logoSide + Spacing + titleHeight + (m_isLoading ? Spacing + spinnerSide : 0);
    const QPointF centre = QRectF(rect()).center();
    qreal y = centre.y() - total / 2.0;
    Layout layout;
    layout.logo = QRectF(centre.x() - logoSide / 2.0, y, logoSide, logoSide);
    y += logoSide + Spacing;
    // The title rectangle spans the full width so that AlignCenter centres the text horizontally.
    layout.title = QRectF(0, y, width(), titleHeight);
    y += titleHeight + Spacing;
    // The spinner rectangle is still computed when not loading; it sits one spacing below the
    // title.
    layout.spinner = QRectF(centre.x() - spinnerSide / 2.0, y, spinnerSide, spinnerSide);
    return layout;
}

void LaunchScreenView::placeSpinner()
{
    // Only the position is set, rounded to whole pixels; the spinner keeps its own size.
    m_spinner->move(columnLayout().spinner.topLeft().toPoint());
}

void LaunchScreenView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The window's light background under a soft blue-purple-pink wash.
    painter.fillRect(rect(), QColor(0xF5, 0xF5, 0xF7));
    QLinearGradient wash(QPointF(0, 0), QPointF(width(), height()));
    wash.setColorAt(0.0, Palette::withOpacity(Palette::blue(), GradientOpacity));
    wash.setColorAt(0.5, Palette::withOpacity(Palette::purple(), GradientOpacity));
    wash.setColorAt(1.0, Palette::withOpacity(Palette::pink(), GradientOpacity));
    painter.fillRect(rect(), wash);

    const Layout layout = columnLayout();

    // Logo, scaled about its centre.
    painter.save();
    painter.setOpacity(m_logoOpacity);
    // Translating to the centre, scaling, then translating back makes the logo grow about its
    // centre rather than about the widget's corner.
    painter.translate(layout.logo.center());
    painter.scale(m_logoScale, m_logoScale);
    painter.translate(-layout.logo.center());
    if (!m_logo.isEmpty()) {
        const QPixmap image(m_logo);
        // The image is fitted inside the logo square with its aspect ratio kept, then centred in
        // it.
        const QSizeF fitted = QSizeF(image.size()).scaled(layout.logo.size(), Qt::KeepAspectRatio);
        painter.drawPixmap(QRectF(layout.logo.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                           image, QRectF(image.rect()));
    } else {
        SymbolIcon::paint(painter, layout.logo, FallbackSymbol, LogoSymbolSize, Qt::white);
    }
    painter.restore();

    // Title.
    painter.save();
    painter.setOpacity(m_titleOpacity);
    painter.setFont(Palette::font(TitleSize, QFont::Bold));
    painter.setPen(Qt::white);
    // The name is looked up at each paint, so a language change appears on the next repaint.
    painter.drawText(layout.title, Qt::AlignCenter, L(QStringLiteral("app_name")));
    painter.restore();
}

void LaunchScreenView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSpinner();
}

void LaunchScreenView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeSpinner();
    startAnimations();
}

} // namespace muralis
