/*
 * Builds the settings row for video wallpaper volume: a heading with the current whole-number
 * value, and a slider between end labels 0 and 100. The slider writes each value straight to
 * SettingsManager. The manager's change signal calls refresh, which passes the stored double
 * through shownVolume and pushes the result to the label and, with signals blocked, to the slider.
 * An unblocked setValue there would emit valueChanged and write the value into the settings a
 * second time. VolumeSlider changes only the wheel handling and the fill's style sheet, and
 * restyles when the layout direction flips.
 */
#include "screens/settings/DynamicWallpaperVolumeSetting.h"

#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/ClampedLabel.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"
#include "screens/settings/SettingsRowFrame.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QWheelEvent>

#include <cmath>

namespace muralis {

namespace {

constexpr int kVolumeSpacing = 8;
constexpr int kLabelMinWidth = 60;
constexpr int kValueMinWidth = 30;
constexpr qreal kValueSize = 14;
constexpr qreal kEndSize = 12;

// The fill runs from the 0 end to the knob. Style sheets draw the "sub-page" left of
// the knob whatever the direction, while a right-to-left slider has its 0 at the
// right; there the fill is the "add-page".
QString sliderStyle(Qt::LayoutDirection direction)
{
    const QString accent = Palette::accent().name();
    const QString filled = direction == Qt::RightToLeft ? QStringLiteral("add-page") : QStringLiteral("sub-page");
    // The groove is the empty track; the %2 rule paints only the filled part over it in the accent
    // colour, so a left-to-right slider at 40 of 100 shows its left 40% in accent and the rest
    // grey.
    return QStringLiteral(
               "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: rgba(60,60,67,0.18); }"
               "QSlider::%2:horizontal { height: 4px; border-radius: 2px; background: %1; }"
               "QSlider::handle:horizontal { width: 18px; height: 18px; margin: -7px 0; border-radius: 9px;"
               " background: white; border: 1px solid rgba(0,0,0,0.18); }"
               "QSlider::handle:horizontal:hover { border: 1px solid rgba(0,0,0,0.3); }")
        .arg(accent, filled);
}

// A slider that leaves the wheel to the page unless it has the keyboard focus, and
// whose fill follows its knob in either direction.
class VolumeSlider final : public QSlider {
public:
    explicit VolumeSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) { restyle(); }

protected:
    // Ignoring the event lets it travel to the parent, so the page scrolls; once the slider holds
    // focus (by Tab or a click, given StrongFocus), wheel steps move it as usual.
    void wheelEvent(QWheelEvent* event) override
    {
        if (hasFocus())
            QSlider::wheelEvent(event);
        else
            event->ignore();
    }

    void changeEvent(QEvent* event) override
    {
        QSlider::changeEvent(event);
        // The base class runs first, so layoutDirection() already reports the new direction when
        // restyle reads it.
        if (event->type() == QEvent::LayoutDirectionChange)
            restyle();
    }

private:
    void restyle()
    {
        const Qt::LayoutDirection direction = layoutDirection();
        // m_styledFor starts as LayoutDirectionAuto, which a widget's layoutDirection() never
        // reports, so the call from the constructor always applies a sheet; later calls skip an
        // unchanged direction.
        if (direction == m_styledFor)
            return;
        m_styledFor = direction;
        setStyleSheet(sliderStyle(direction));
    }

    Qt::LayoutDirection m_styledFor = Qt::LayoutDirectionAuto;
};

} // namespace

DynamicWallpaperVolumeSetting::DynamicWallpaperVolumeSetting(SettingsManager& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("DynamicWallpaperVolumeSetting"));
    setAttribute(Qt::WA_TranslucentBackground);
    QBoxLayout* stack = settingsRowFrame(this, RowStack::vertical, kVolumeSpacing);
    const QString label = L(QStringLiteral("volume"));

    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(settingsRowLabel(label, this, kLabelMinWidth), 1);
    m_value = makePlainLabel(QString(), Palette::font(kValueSize, QFont::Medium), Palette::secondaryLabel(), this);
    m_value->setObjectName(QStringLiteral("volumeValue"));
    m_value->setMinimumWidth(kValueMinWidth);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    heading->addWidget(m_value);
    stack->addLayout(heading);

    auto* line = new QHBoxLayout;
    line->setSpacing(kVolumeSpacing);
    line->addWidget(makePlainLabel(QStringLiteral("0"), Palette::font(kEndSize), Palette::secondaryLabel(), this));
    line->addWidget(new SymbolView(QStringLiteral("speaker.fill"), kEndSize, Palette::secondaryLabel(), this));
    m_slider = new VolumeSlider(this);
    m_slider->setObjectName(QStringLiteral("volumeSlider"));
    // MaximumVolume is a double (shownVolume clamps against it with 0.0), so it is cast to the
    // slider's int range.
    m_slider->setRange(0, int(SettingsManager::MaximumVolume));
    m_slider->setSingleStep(1);
    // Page Up, Page Down and clicks on the groove move ten units; arrow keys move one.
    m_slider->setPageStep(10);
    m_slider->setAccessibleName(label);
    m_slider->setFocusPolicy(Qt::StrongFocus);
    m_slider->setCursor(Qt::PointingHandCursor);
    line->addWidget(m_slider, 1);
    line->addWidget(new SymbolView(QStringLiteral("speaker.wave.3.fill"), kEndSize, Palette::secondaryLabel(), this));
    line->addWidget(makePlainLabel(QStringLiteral("100"), Palette::font(kEndSize), Palette::secondaryLabel(), this));
    stack->addLayout(line);

    // The slider is set from the stored value before valueChanged is connected, so building the
    // row never writes to the settings.
    refresh();
    // Whole numbers only: each step the slider takes is one new value.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { m_settings.setDynamicWallpaperVolume(value); });
    // Any change to the stored volume, including one this slider made, comes back here to update
    // the label.
    connect(&settings, &SettingsManager::dynamicWallpaperVolumeChanged, this, &DynamicWallpaperVolumeSetting::refresh);
    saveSettingsOnChange(this, settings, &SettingsManager::dynamicWallpaperVolumeChanged);
}

int DynamicWallpaperVolumeSetting::shownVolume(double stored)
{
    // NaN fails every comparison, so std::clamp would return it unchanged and converting it to int
    // would be undefined; it is mapped to 0 first.
    if (std::isnan(stored))
        return 0;
    // Clamping comes before truncation: 42.9 shows as 42 (not rounded to 43), and -3 shows as 0.
    return int(std::trunc(std::clamp(stored, 0.0, SettingsManager::MaximumVolume)));
}

void DynamicWallpaperVolumeSetting::refresh()
{
    const int shown = shownVolume(m_settings.dynamicWallpaperVolume());
    m_value->setText(localizedNumber(shown));
    // While the user drags, the slider already holds the value it just wrote, so the set is
    // skipped.
    if (m_slider->value() != shown) {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(shown);
    }
}

} // namespace muralis
