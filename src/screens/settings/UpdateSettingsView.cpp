/*
 * Builds the update settings sheet and keeps it in step with SettingsManager in both directions.
 * User actions write straight to the store: the switch sets autoCheckUpdate, and the picker sets
 * updateCheckFrequency by list position. The store's change signals come back into
 * autoCheckDidChange and frequencyDidChange. These set the controls to the stored values, show or
 * hide the frequency block and save. The sheet's size is fixed once, after the layout is built.
 */
#include "screens/settings/UpdateSettingsView.h"

#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "core/SettingsOptions.h"
#include "kit/AccessibleRole.h"
#include "kit/BorderedButton.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"
#include "screens/settings/SegmentedPicker.h"
#include "screens/settings/SwitchToggle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace muralis {

namespace {

// A one-pixel line painted through the widget palette in black at alpha 26 of 255. Auto-fill is
// needed for the Window colour to be drawn.
QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 26));
    line->setPalette(palette);
    return line;
}

QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    QLabel* label = makePlainLabel(text, font, color, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

UpdateSettingsView::UpdateSettingsView(SettingsManager& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("updateSettingsView"));
    setWindowTitle(L(QStringLiteral("update_settings")));
    // A sheet over the window: a screen reader hears a dialog.
    AccessibleRole::set(this, QAccessible::Dialog);
    buildLayout();
    // Its own size, taller where a language's lines need more room
    // (Thai and Devanagari marks, Chinese glyphs), so no line is squeezed or clipped.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(SheetSize.width())
                                                     : layout()->totalSizeHint().height();
    setFixedSize(SheetSize.width(), std::max(SheetSize.height(), needed));

    // Every change of the two settings while the sheet is open is saved; the values
    // it opened with are not.
    connect(&m_settings, &SettingsManager::autoCheckUpdateChanged, this, &UpdateSettingsView::autoCheckDidChange);
    connect(&m_settings, &SettingsManager::updateCheckFrequencyChanged, this, &UpdateSettingsView::frequencyDidChange);
}

void UpdateSettingsView::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(Padding, Padding, Padding, Padding);
    root->setSpacing(Spacing);

    auto* header = new QHBoxLayout;
    header->addWidget(makePlainLabel(L(QStringLiteral("update_settings")), Palette::font(TitleSize, QFont::DemiBold),
                                     Palette::primaryLabel(), this));
    header->addStretch(1);
    m_done = new BorderedButton(L(QStringLiteral("done")), BorderedButton::Prominence::prominent,
                                BorderedButton::ControlSize::small, this);
    m_done->setObjectName(QStringLiteral("updateSettingsDone"));
    // Done only closes the sheet. Values were already written as they changed.
    connect(m_done, &QAbstractButton::clicked, this, &QWidget::close);
    header->addWidget(m_done);
    root->addLayout(header);
    root->addWidget(divider(this));

    auto* column = new QVBoxLayout;
    column->setSpacing(ColumnSpacing);

    // The automatic-check switch.
    auto* autoRow = new QHBoxLayout;
    auto* autoTexts = new QVBoxLayout;
    autoTexts->setSpacing(4);
    autoTexts->addWidget(wrappingLabel(L(QStringLiteral("auto_check_update")),
                                       Palette::font(RowTitleSize, QFont::Medium), Palette::primaryLabel(), this));
    autoTexts->addWidget(wrappingLabel(L(QStringLiteral("auto_check_update_description")),
                                       Palette::font(RowDescriptionSize), Palette::secondaryLabel(), this));
    autoRow->addLayout(autoTexts, 1);
    m_switch = new SwitchToggle(this);
    m_switch->setObjectName(QStringLiteral("autoCheckUpdateSwitch"));
    m_switch->setAccessibleName(L(QStringLiteral("auto_check_update")));
    // The switch is checked before the toggled connection exists, so opening the sheet writes
    // nothing back to the store.
    m_switch->setChecked(m_settings.autoCheckUpdate());
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) { m_settings.setAutoCheckUpdate(on); });
    autoRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(autoRow);

    // The frequency, while the automatic check is on.
    m_frequencyBlock = new QWidget(this);
    m_frequencyBlock->setObjectName(QStringLiteral("checkFrequencyBlock"));
    auto* frequency = new QVBoxLayout(m_frequencyBlock);
    frequency->setContentsMargins(0, 0, 0, 0);
    frequency->setSpacing(FrequencySpacing);
    frequency->addWidget(makePlainLabel(L(QStringLiteral("check_frequency")),
                                        Palette::font(RowTitleSize, QFont::Medium), Palette::primaryLabel(),
                                        m_frequencyBlock));
    QStringList titles;
    const QList<UpdateCheckFrequency> cases = allCases<UpdateCheckFrequency>();
    for (UpdateCheckFrequency value : cases)
        titles << L(displayNameKey(value));
    // The picker works by position in cases. The lambda below captures cases by value to turn an
    // index back into a frequency.
    m_picker = new SegmentedPicker(titles, int(cases.indexOf(m_settings.updateCheckFrequency())), m_frequencyBlock);
    m_picker->setObjectName(QStringLiteral("checkFrequencyPicker"));
    m_picker->setAccessibleName(L(QStringLiteral("check_frequency")));
    connect(m_picker, &SegmentedPicker::currentIndexChanged, this,
            [this, cases](int index) { m_settings.setUpdateCheckFrequency(cases.at(index)); });
    frequency->addWidget(m_picker);
    auto* frequencyNote
        = wrappingLabel(L(QStringLiteral("check_frequency_description")), Palette::font(FrequencyDescriptionSize),
                        Palette::secondaryLabel(), m_frequencyBlock);
    frequencyNote->setContentsMargins(0, 4, 0, 0);
    frequency->addWidget(frequencyNote);
    // Hidden from the start when the check is off; after that, autoCheckDidChange decides.
    m_frequencyBlock->setVisible(m_settings.autoCheckUpdate());
    column->addWidget(m_frequencyBlock);

    column->addWidget(divider(this));

    // What the check does.
    auto* description = new QVBoxLayout;
    description->setSpacing(DescriptionSpacing);
    description->addWidget(makePlainLabel(L(QStringLiteral("description")), Palette::font(RowTitleSize, QFont::Medium),
                                          Palette::primaryLabel(), this));
    auto* infoRows = new QVBoxLayout;
    infoRows->setSpacing(InfoRowsSpacing);
    // Each line is a symbol, its colour and a localization key, shown in this order.
    const struct {
        const char* symbol;
        QColor color;
        const char* key;
    } infos[] = {
        {"info.circle.fill", Palette::blue(), "update_check_server_info"},
        {"shield.fill", Palette::green(), "update_check_privacy_info"},
        {"clock.fill", Palette::orange(), "update_check_time_info"},
    };
    for (const auto& info : infos) {
        auto* row = new QHBoxLayout;
        row->setSpacing(InfoRowSpacing);
        // Top alignment keeps each symbol beside the first line of a text that wraps.
        row->addWidget(new SymbolView(QLatin1String(info.symbol), InfoSymbolSize, info.color, this), 0, Qt::AlignTop);
        row->addWidget(
            wrappingLabel(L(QLatin1String(info.key)), Palette::font(InfoTextSize), Palette::primaryLabel(), this), 1,
            Qt::AlignTop);
        infoRows->addLayout(row);
    }
    description->addLayout(infoRows);
    column->addLayout(description);

    root->addLayout(column);
    root->addStretch(1);
}

void UpdateSettingsView::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the sheet, as its Done button does.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UpdateSettingsView::autoCheckDidChange()
{
    const bool on = m_settings.autoCheckUpdate();
    // A click has already set this state. setChecked emits toggled only on a real change, so the
    // store setter is not called a second time.
    m_switch->setChecked(on);
    m_frequencyBlock->setVisible(on);
    // Recomputes the layout at once, so the divider and description move up or down together with
    // the block.
    layout()->activate();
    // The frequency may have changed while the block was hidden, so the picker is brought back to
    // the stored value.
    m_picker->setCurrentIndex(int(allCases<UpdateCheckFrequency>().indexOf(m_settings.updateCheckFrequency())));
    // Saves on every switch change while the sheet exists, whether it was made here or elsewhere.
    m_settings.saveSettings();
}

void UpdateSettingsView::frequencyDidChange()
{
    // Follows a frequency change made elsewhere. For a change made through the picker, the index
    // is already current.
    m_picker->setCurrentIndex(int(allCases<UpdateCheckFrequency>().indexOf(m_settings.updateCheckFrequency())));
    // The frequency is watched only while its block is shown.
    if (m_frequencyBlock->isVisibleTo(this))
        m_settings.saveSettings();
}

void UpdateSettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Same under-window background as the donation view.
    painter.fillRect(rect(), materialColor(Material::UnderWindowBackground));
}

} // namespace muralis
