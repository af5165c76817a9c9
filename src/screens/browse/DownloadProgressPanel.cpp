/*
 * Stacks a progress ring, a caption chosen once from `isVideo`, and a row of two time labels that
 * starts hidden. setProgress passes progress and stats to the ring. Only when stats exist does it
 * fill the time labels, using the scheduler's current time, and the row is shown exactly while
 * stats are present. caption and timeTexts read back what is on show.
 */
#include "screens/browse/DownloadProgressPanel.h"

#include "core/LocalizationManager.h"
#include "kit/CircularProgressView.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "platform/Scheduler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace muralis {

DownloadProgressPanel::DownloadProgressPanel(Scheduler& scheduler, bool isVideo, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
{
    setObjectName(QStringLiteral("downloadProgressPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    // White on the sheet's dark stage, the ring's speed text included.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing);
    // The ring starts at zero with no stats.
    m_ring = new CircularProgressView(0.0, std::nullopt, std::nullopt, RingLineWidth, RingSize, this);
    column->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_caption = makePlainLabel(L(isVideo ? QStringLiteral("downloading_video") : QStringLiteral("downloading_photo")),
                               Palette::font(CaptionSize, QFont::Medium), Qt::white, this);
    column->addWidget(m_caption, 0, Qt::AlignHCenter);

    m_times = new QWidget(this);
    auto* row = new QHBoxLayout(m_times);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(TimeSpacing);
    // The time labels are white at 0.8 opacity, dimmer than the caption.
    const QColor timeColor = Palette::withOpacity(Qt::white, TimeOpacity);
    m_elapsed = makePlainLabel(QString(), Palette::font(TimeSize), timeColor, m_times);
    m_remaining = makePlainLabel(QString(), Palette::font(TimeSize), timeColor, m_times);
    row->addWidget(m_elapsed);
    row->addWidget(m_remaining);
    column->addWidget(m_times, 0, Qt::AlignHCenter);
    // Stays hidden until a setProgress call brings stats.
    m_times->hide();
}

QStringList DownloadProgressPanel::downloadTimeTexts(const DownloadStats& stats, const QDateTime& now)
{
    // Elapsed time depends on `now`, while remaining time comes from the stats alone.
    return {labelledValue(L(QStringLiteral("elapsed_time")), stats.formattedElapsedTime(now)),
            labelledValue(L(QStringLiteral("remaining_time")), stats.formattedRemainingTime())};
}

void DownloadProgressPanel::setProgress(double progress, const std::optional<DownloadStats>& stats)
{
    m_ring->setProgress(progress);
    m_ring->setDownloadStats(stats);
    if (stats) {
        // The time comes from the scheduler, not from the system clock directly.
        const QStringList texts = downloadTimeTexts(*stats, m_scheduler.now());
        m_elapsed->setText(texts.at(0));
        m_remaining->setText(texts.at(1));
    }
    // When stats go away the labels keep their old text but the row is hidden, so timeTexts
    // returns nothing.
    m_times->setVisible(stats.has_value());
}

QString DownloadProgressPanel::caption() const
{
    return m_caption->text();
}

QStringList DownloadProgressPanel::timeTexts() const
{
    // isHidden reflects only the explicit hide, so this also holds before the panel itself is
    // shown.
    if (m_times->isHidden())
        return {};
    return {m_elapsed->text(), m_remaining->text()};
}

} // namespace muralis
