#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace muralis {

class ClampedLabel;
class MenuPicker;

// A setting row that picks one option from a menu: the label, a flexible space
// and a 140 wide menu; where the label does not fit beside the menu in two lines
// (a narrow card, a long word), the menu goes under the label. It reads the stored value through `read` and writes the
// user's choice through `write`; refresh() shows the stored value again without
// writing anything (the page calls it when the setting changed elsewhere).
class OptionPickerRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int PickerWidth = 140;
    static constexpr int LabelMinWidth = 80;

    struct Option {
        QString text;
        int value = 0;
    };

    OptionPickerRow(const QString& label, const QString& pickerTitle, QList<Option> options, std::function<int()> read,
                    std::function<void(int)> write, QWidget* parent = nullptr);

    MenuPicker* picker() const { return m_picker; }
    // Whether the menu sits under the label at the row's width.
    bool isStacked() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QStringList optionTexts() const;
    // Chooses the option of `value` as the user would.
    void choose(int value);
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether the label fits beside the menu in a row `width` wide.
    bool fitsBeside(int width) const;

    ClampedLabel* m_label = nullptr;
    QList<Option> m_options;
    std::function<int()> m_read;
    std::function<void(int)> m_write;
    MenuPicker* m_picker = nullptr;
};

} // namespace muralis
