#pragma once

#include <QWidget>

#include <functional>

namespace muralis {

class ClampedLabel;
class SwitchToggle;

// One line of a switch row: the label, a flexible space and a switch. It shows
// the stored value through `read` and hands the user's flips to `write`;
// refresh() shows the stored value again without writing.
class SwitchLine final : public QWidget {
    Q_OBJECT
public:
    static constexpr int LabelMinWidth = 80;

    SwitchLine(const QString& label, std::function<bool()> read, std::function<void(bool)> write,
               QWidget* parent = nullptr);

    SwitchToggle* toggle() const { return m_toggle; }
    ClampedLabel* label() const { return m_label; }
    void refresh();

private:
    std::function<bool()> m_read;
    std::function<void(bool)> m_write;
    ClampedLabel* m_label = nullptr;
    SwitchToggle* m_toggle = nullptr;
};

} // namespace muralis
