/*
 * Draws a download's ring and the text in its middle. The constructor fixes the widget to a square
 * of m_size and connects an animation whose values land in m_animatedProgress, the fraction the
 * arc draws; m_progress is the target and feeds the texts at once. setProgress animates only after
 * the first show, and showEvent starts the first glide from zero, so a ring created with a value
 * grows into it once it is visible. paintEvent draws the track, then the arc, then the lines
 * chosen by centreTexts; the speed line is fitted into innerTextWidth by fitText.
 */
#include "kit/CircularProgressView.h"

#include "core/LocalizationManager.h"
#include "kit/Palette.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace muralis {

namespace {
constexpr qreal kTrackOpacity = 0.3;
constexpr qreal kTextSpacing = 1.0;
// Room kept between the texts in the middle and the inside of the ring.
constexpr qreal kInnerPadding = 2.0;
// The speed's font shrinks no further than this before it is elided.
constexpr int kSmallestSpeedPixelSize = 7;

// One painted line of the centre; `secondary` selects the secondary text colour.
struct CentreLine {
    QString text;
    QFont font;
    bool secondary = false;
};
} // namespace

CircularProgressView::CircularProgressView(double progress, std::optional<DownloadStats> downloadStats,
                                           std::optional<DownloadTaskPosition> queueInfo, qreal lineWidth, qreal size,
                                           QWidget* parent)
    : QWidget(parent)
    , m_progress(progress)
    , m_stats(std::move(downloadStats))
    , m_queueInfo(queueInfo)
    , m_lineWidth(lineWidth)
    , m_size(size)
    , m_glide(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The widget cannot stretch with its layout: sizeHint rounds m_size up, so 60.4 gives a 61 by
    // 61 widget.
    setFixedSize(sizeHint());
    m_glide->setDuration(GlideDurationMs);
    m_glide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_animatedProgress = value.toDouble();
        update();
    });
}

QSize CircularProgressView::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

QString CircularProgressView::percentText(double progress)
{
    // Truncation keeps 0.999 at "99%"; 100% shows only at a fraction of 1.0.
    return localizedPercent(qint64(std::trunc(progress * 100.0)));
}

void CircularProgressView::setProgress(double progress)
{
    // Exact comparison: any change, however small, starts a new glide.
    if (progress == m_progress)
        return;
    m_progress = progress;
    // Before the first show the arc stays at zero; showEvent glides it to m_progress.
    if (m_shownOnce)
        glideTo(progress);
    update();
}

void CircularProgressView::setDownloadStats(const std::optional<DownloadStats>& stats)
{
    m_stats = stats;
    update();
}

void CircularProgressView::setQueueInfo(const std::optional<DownloadTaskPosition>& queueInfo)
{
    m_queueInfo = queueInfo;
    update();
}

void CircularProgressView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        // A new ring grows its arc from nothing to the current value.
        m_shownOnce = true;
        glideTo(m_progress);
    }
}

void CircularProgressView::glideTo(double target)
{
    // Each glide starts from where the arc is drawn now, so a new value that arrives mid-glide
    // carries on smoothly instead of jumping.
    m_glide->stop();
    m_glide->setStartValue(m_animatedProgress);
    m_glide->setEndValue(target);
    m_glide->start();
}

QStringList CircularProgressView::centreTexts() const
{
    // Each line is painted right to left in a right-to-left window; a speed isolated
    // keeps reading "800 B/s", not "B/s 800".
    if (m_queueInfo)
        return {isolatedValue(localizedNumber(m_queueInfo->current) + u'/' + localizedNumber(m_queueInfo->total)),
                percentText(m_progress)};
    if (m_stats)
        return {isolatedValue(m_stats->formattedSpeed())};
    return {percentText(m_progress)};
}

qreal CircularProgressView::innerTextWidth() const
{
    // Size 60 with line width 4 gives 60 - 8 - 4 = 48. A ring too thin for any text gives 0.
    return std::max<qreal>(0.0, m_size - 2 * m_lineWidth - 2 * kInnerPadding);
}

CircularProgressView::FittedText CircularProgressView::fitText(const QString& text, const QFont& font, qreal width,
                                                               int smallestPixelSize)
{
    const auto widest = [](const QStringList& lines, const QFont& f) {
        const QFontMetricsF metrics(f);
        qreal most = 0;
        for (const QString& line : lines)
            most = std::max(most, metrics.horizontalAdvance(line));
        return most;
    };
    // Already fits: one line in the given font.
    if (widest({text}, font) <= width)
        return {{text}, font};
    // The number over its unit; a value isolated for right-to-left reading keeps its
    // isolating marks on each line.
    QStringList lines{text};
    // A text with no space, or whose only space is at index 0, stays on one line.
    const int space = text.lastIndexOf(u' ');
    if (space > 0) {
        const QChar first = text.front();
        const QChar last = text.back();
        const bool isolated = first == QChar(0x2068) && last == QChar(0x2069);
        QString head = text.left(space);
        QString tail = text.mid(space + 1);
        // Each half gets its own isolate pair: the first half gains the closing mark and the
        // second half the opening one.
        if (isolated) {
            head += last;
            tail.prepend(first);
        }
        lines = {head, tail};
    }
    QFont shrunk = font;
    int size = font.pixelSize();
    // Starting at SpeedPixelSize 10, the font shrinks one pixel at a time to 9, 8 and 7, and stops
    // at the first size where every line fits or at 7.
    while (widest(lines, shrunk) > width && size - 1 >= smallestPixelSize) {
        --size;
        shrunk.setPixelSize(size);
    }
    const QFontMetricsF metrics(shrunk);
    // elidedText leaves lines that now fit unchanged; only what still overflows at the smallest
    // size loses its end.
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return {lines, shrunk};
}

CircularProgressView::FittedText CircularProgressView::fittedSpeed() const
{
    // With queue information the speed is not painted, so nothing needs fitting.
    if (!m_stats || m_queueInfo)
        return {};
    return fitText(centreTexts().at(0), Palette::font(SpeedPixelSize, QFont::DemiBold), innerTextWidth(),
                   kSmallestSpeedPixelSize);
}

void CircularProgressView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The stroke is kept inside the frame.
    const qreal inset = m_lineWidth / 2;
    // The frame is centred in the widget, which is up to a pixel larger than m_size after
    // rounding.
    const QRectF frame((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    // Pulling in by half the line width keeps the whole stroke inside the frame.
    const QRectF circle = frame.adjusted(inset, inset, -inset, -inset);

    QColor track(Qt::gray);
    track.setAlphaF(kTrackOpacity);
    p.setPen(QPen(track, m_lineWidth, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);

    // A progress value outside 0..1 draws as an empty or a full ring.
    const double fraction = std::clamp(m_animatedProgress, 0.0, 1.0);
    if (fraction > 0.0) {
        QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
        gradient.setColorAt(0.0, Palette::blue());
        gradient.setColorAt(1.0, Palette::cyan());
        p.setPen(QPen(QBrush(gradient), m_lineWidth, Qt::SolidLine, Qt::RoundCap));
        // From the top, clockwise (Qt counts angles counter-clockwise in 1/16 degrees).
        p.drawArc(circle, 90 * 16, -int(std::lround(fraction * 360.0 * 16)));
    }

    QList<CentreLine> lines;
    const QStringList texts = centreTexts();
    if (m_queueInfo) {
        lines = {{texts.at(0), Palette::font(11, QFont::Bold), false},
                 {texts.at(1), Palette::font(9, QFont::Medium), true}};
    } else if (m_stats) {
        const FittedText fitted = fittedSpeed();
        for (const QString& line : fitted.lines)
            lines.append({line, fitted.font, false});
    } else {
        lines = {{texts.at(0), Palette::font(12, QFont::DemiBold), false}};
    }
    qreal total = -kTextSpacing;
    for (const CentreLine& line : lines)
        total += QFontMetricsF(line.font).height() + kTextSpacing;
    qreal y = frame.center().y() - total / 2;
    for (const CentreLine& line : lines) {
        const QFontMetricsF metrics(line.font);
        p.setFont(line.font);
        p.setPen(line.secondary ? Palette::secondaryText(this) : Palette::primaryText(this));
        // Each line spans the full widget width and is centred in it.
        p.drawText(QRectF(0, y, width(), metrics.height()), Qt::AlignCenter, line.text);
        y += metrics.height() + kTextSpacing;
    }
}

} // namespace muralis
