#include "screens/settings/SettingsRowFrame.h"

#include "app/components/Labels.h"
#include "app/components/Palette.h"
#include "core/SettingsManager.h"

#include <QBoxLayout>
#include <QLabel>

namespace muralis {

namespace {
constexpr int kFramePaddingY = 4;
constexpr qreal kLabelSize = 15;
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
    if (stack == RowStack::vertical)
        layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return layout;
}

void saveSettingsOnChange(QObject* row, SettingsManager& settings, void (SettingsManager::*changed)())
{
    QObject::connect(&settings, changed, row, [&settings] { settings.saveSettings(); });
}

QLabel* settingsRowLabel(const QString& text, QWidget* parent, int minimumWidth)
{
    QLabel* label = makePlainLabel(text, Palette::font(kLabelSize, QFont::Medium), Palette::primaryLabel(), parent);
    label->setMinimumWidth(minimumWidth);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long label (another language) takes a second line rather than being cut.
    label->setWordWrap(true);
    return label;
}

} // namespace muralis
