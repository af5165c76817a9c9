#include "screens/settings/SwitchLine.h"

#include "kit/ClampedLabel.h"
#include "screens/settings/SettingsRowFrame.h"
#include "screens/settings/SwitchToggle.h"

#include <QHBoxLayout>
#include <QLabel>

namespace muralis {

SwitchLine::SwitchLine(const QString& label, std::function<bool()> read, std::function<void(bool)> write,
                       QWidget* parent)
    : QWidget(parent)
    , m_read(std::move(read))
    , m_write(std::move(write))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    m_label = settingsRowLabel(label, this, LabelMinWidth);
    // The label takes the free width, so the switch sits at the trailing edge.
    line->addWidget(m_label, 1);
    m_toggle = new SwitchToggle(this);
    m_toggle->setAccessibleName(label);
    line->addWidget(m_toggle);
    refresh();
    connect(m_toggle, &SwitchToggle::clicked, this, [this](bool on) {
        m_write(on);
        // The store may keep another value (the desktop-icon switch on a desktop without one).
        refresh();
    });
}

void SwitchLine::refresh()
{
    const bool on = m_read();
    if (m_toggle->isChecked() != on)
        m_toggle->setChecked(on);
}

} // namespace muralis
