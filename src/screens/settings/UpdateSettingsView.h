#pragma once

#include <QWidget>

class QLabel;

namespace muralis {

class BorderedButton;
class SegmentedPicker;
class SettingsManager;
class SwitchToggle;

// The update settings sheet of the about page: the automatic-check switch, the
// check frequency while the switch is on, and three lines on what the check does.
// It edits the settings store directly and saves it after each change; it keeps
// no copy, so closing it (its done button) rolls nothing back.
class UpdateSettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize SheetSize{480, 400};
    static constexpr int Padding = 24;
    static constexpr int Spacing = 24;
    static constexpr int ColumnSpacing = 20;
    static constexpr int FrequencySpacing = 12;
    static constexpr int DescriptionSpacing = 8;
    static constexpr int InfoRowsSpacing = 6;
    static constexpr int InfoRowSpacing = 8;
    static constexpr qreal TitleSize = 20;
    static constexpr qreal RowTitleSize = 16;
    static constexpr qreal RowDescriptionSize = 13;
    static constexpr qreal FrequencyDescriptionSize = 12;
    static constexpr qreal InfoSymbolSize = 14;
    static constexpr qreal InfoTextSize = 13;

    UpdateSettingsView(SettingsManager& settings, QWidget* parent = nullptr);

    SwitchToggle* autoCheckSwitch() const { return m_switch; }
    SegmentedPicker* frequencyPicker() const { return m_picker; }
    // The frequency block, shown only while the automatic check is on.
    QWidget* frequencyBlock() const { return m_frequencyBlock; }
    BorderedButton* doneButton() const { return m_done; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void autoCheckDidChange();
    void frequencyDidChange();

    SettingsManager& m_settings;
    SwitchToggle* m_switch = nullptr;
    SegmentedPicker* m_picker = nullptr;
    QWidget* m_frequencyBlock = nullptr;
    BorderedButton* m_done = nullptr;
};

} // namespace muralis
