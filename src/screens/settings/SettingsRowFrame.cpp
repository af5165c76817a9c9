#include "screens/settings/SettingsRowFrame.h"

#include "core/SettingsManager.h"
#include "kit/ClampedLabel.h"
#include "kit/Palette.h"

#include <QBoxLayout>

namespace muralis {

namespace {
constexpr int kFramePaddingY = 4;
constexpr qreal kLabelSize = 15;
constexpr int kLabelLines = 2;
} // namespace

QBoxLayout* settingsRowFrame(QWidget* row, RowStack stack, int spacing)
{
    QBoxLayout* layout = nullptr;
    if (stack == RowStack::horizontal)
        layout = new QHBoxLayout(row);
    else
        layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, kFramePaddingY, 0, kFramePaddingY);
    layout->setSpacing(spacing);
    // Stacked rows take the whole of the row, which is as tall as its lines need at
    // its width: an alignment of the layout would lay it out at its one-line size
    // and cut the lines beyond the first.
    return layout;
}

void saveSettingsOnChange(QObject* row, SettingsManager& settings, void (SettingsManager::*changed)())
{
    QObject::connect(&settings, changed, row, [&settings] { settings.saveSettings(); });
}

ClampedLabel* settingsRowLabel(const QString& text, QWidget* parent, int minimumWidth)
{
    auto* label = new ClampedLabel(text, Palette::font(kLabelSize, QFont::Medium), Palette::primaryLabel(), kLabelLines,
                                   Qt::AlignLeft | Qt::AlignVCenter, parent);
    label->setMinimumWidth(minimumWidth);
    return label;
}

} // namespace muralis
