/*
 * Builds a settings row with a title label above a column of chips, one for each WallpaperSource
 * case, and each chip holds a localized label, a stretch and a SwitchToggle. A click on a switch
 * goes to toggleSource. That method edits a copy of the stored source set and stores and saves it
 * only when the set really changed. refresh matches every switch to the stored set. It runs once
 * after the chips are built and again on every wallpaperSourcesChanged, so the switches also
 * follow changes made outside this row.
 */
#include "screens/settings/WallpaperSourceSetting.h"

#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/ClampedLabel.h"
#include "kit/Labels.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "screens/settings/SettingsRowFrame.h"
#include "screens/settings/SwitchToggle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace muralis {

namespace {

constexpr int kChipSpacing = 10;
constexpr int kChipPaddingX = 8;
constexpr int kChipPaddingY = 4;
constexpr qreal kChipRadius = 8;
constexpr qreal kChipTextSize = 14;

// The rounded, lightly tinted background of one source.
class SourceChip final : public QWidget {
public:
    // With a translucent background only the rounded path painted below shows, so the corners stay
    // see-through.
    explicit SourceChip(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fills the whole widget rect as one rounded shape at 8% of the secondary label colour,
        // with no border.
        painter.fillPath(Painting::roundedRect(rect(), kChipRadius),
                         Palette::withOpacity(Palette::secondaryLabel(), 0.08));
    }
};

QString sourceTextKey(WallpaperSource source)
{
    // Any source other than online maps to the local key.
    return source == WallpaperSource::online ? QStringLiteral("online_wallpapers") : QStringLiteral("local_wallpapers");
}

} // namespace

WallpaperSourceSetting::WallpaperSourceSetting(SettingsManager& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("WallpaperSourceSetting"));
    setAttribute(Qt::WA_TranslucentBackground);
    QBoxLayout* stack = settingsRowFrame(this, RowStack::vertical, 12);
    stack->addWidget(settingsRowLabel(L(QStringLiteral("wallpaper_source")), this));

    auto* chips = new QVBoxLayout;
    chips->setSpacing(kChipSpacing);
    chips->setContentsMargins(0, 0, 0, 0);
    // One chip for each enum case, in the order allCases gives; each switch is kept in m_switches
    // under its source for refresh and sourceSwitch.
    for (WallpaperSource source : allCases<WallpaperSource>()) {
        auto* chip = new SourceChip(this);
        // The name is "source_" plus the source's raw value, so each chip can be found by name.
        chip->setObjectName(QStringLiteral("source_") + rawValue(source));
        auto* line = new QHBoxLayout(chip);
        line->setContentsMargins(kChipPaddingX, kChipPaddingY, kChipPaddingX, kChipPaddingY);
        const QString text = L(sourceTextKey(source));
        line->addWidget(makePlainLabel(text, Palette::font(kChipTextSize), Palette::primaryLabel(), chip));
        line->addStretch(1);
        auto* toggle = new SwitchToggle(chip);
        toggle->setAccessibleName(text);
        line->addWidget(toggle);
        // The source is captured by value, so each switch's lambda toggles only its own source.
        connect(toggle, &SwitchToggle::clicked, this, [this, source](bool on) { toggleSource(source, on); });
        m_switches.insert(source, toggle);
        chips->addWidget(chip);
    }
    stack->addLayout(chips);
    // refresh runs before the connection is made, so the switches start in the stored state, and
    // from then on they follow every change.
    refresh();
    connect(&settings, &SettingsManager::wallpaperSourcesChanged, this, &WallpaperSourceSetting::refresh);
}

bool WallpaperSourceSetting::isSourceEnabled(WallpaperSource source) const
{
    return m_settings.wallpaperSources().contains(source);
}

void WallpaperSourceSetting::toggleSource(WallpaperSource source, bool on)
{
    // This is a copy of the stored set, so the stored one stays untouched for the comparison
    // below.
    WallpaperSourceSet sources = m_settings.wallpaperSources();
    if (on)
        sources.insert(source);
    else
        sources.remove(source);
    // Turning on a source already in the set, or off one not in it, leaves the copy equal, and the
    // method returns without setting or saving anything.
    if (sources == m_settings.wallpaperSources())
        return;
    m_settings.setWallpaperSources(sources);
    m_settings.saveSettings();
}

void WallpaperSourceSetting::refresh()
{
    for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it) {
        const bool on = isSourceEnabled(it.key());
        // The state is compared first, so setChecked is called only on switches whose state really
        // differs.
        if (it.value()->isChecked() != on)
            it.value()->setChecked(on);
    }
}

} // namespace muralis
