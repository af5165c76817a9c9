#include "screens/settings/OptionPickerRow.h"

#include "kit/ClampedLabel.h"
#include "screens/settings/MenuPicker.h"
#include "screens/settings/SettingsRowFrame.h"

#include <QBoxLayout>
#include <QLabel>

#include <algorithm>

namespace muralis {

OptionPickerRow::OptionPickerRow(const QString& label, const QString& pickerTitle, QList<Option> options,
                                 std::function<int()> read, std::function<void(int)> write, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_read(std::move(read))
    , m_write(std::move(write))
{
    setAttribute(Qt::WA_TranslucentBackground);
    QBoxLayout* stack = settingsRowFrame(this, RowStack::horizontal);
    // The label takes the free width, so the menu sits at the trailing edge.
    m_label = settingsRowLabel(label, this, LabelMinWidth);
    stack->addWidget(m_label, 1);
    m_picker = new MenuPicker(PickerWidth, this);
    m_picker->setAccessibleName(pickerTitle);
    for (const Option& option : std::as_const(m_options))
        m_picker->addItem(option.text, option.value);
    stack->addWidget(m_picker);
    refresh();
    // The whole choice in the tooltip, since a long one is shortened on the button.
    connect(m_picker, &QComboBox::currentTextChanged, this,
            [this, pickerTitle](const QString& text) { m_picker->setToolTip(labelledValue(pickerTitle, text)); });
    m_picker->setToolTip(labelledValue(pickerTitle, m_picker->currentText()));
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_options.size())
            m_write(m_options.at(index).value);
    });
}

bool OptionPickerRow::fitsBeside(int width) const
{
    const auto* row = static_cast<const QBoxLayout*>(layout());
    const QMargins margins = row->contentsMargins();
    const int room = width - margins.left() - margins.right() - m_picker->sizeHint().width() - row->spacing();
    // Beside the menu only in the label's own font: a narrower column would shrink a long word.
    return room >= LabelMinWidth && m_label->fitsAt(room);
}

bool OptionPickerRow::isStacked() const
{
    return static_cast<const QBoxLayout*>(layout())->direction() == QBoxLayout::TopToBottom;
}

int OptionPickerRow::heightForWidth(int width) const
{
    const auto* row = static_cast<const QBoxLayout*>(layout());
    const QMargins margins = row->contentsMargins();
    const int picker = m_picker->sizeHint().height();
    const int inner = width - margins.left() - margins.right();
    if (fitsBeside(width))
        return margins.top() + margins.bottom()
            + std::max(picker, m_label->heightForWidth(inner - m_picker->sizeHint().width() - row->spacing()));
    return margins.top() + margins.bottom() + m_label->heightForWidth(inner) + row->spacing() + picker;
}

void OptionPickerRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    auto* row = static_cast<QBoxLayout*>(layout());
    const QBoxLayout::Direction direction = fitsBeside(width()) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (row->direction() == direction)
        return;
    row->setDirection(direction);
    // Under the label the menu keeps its width, at the leading edge.
    row->setAlignment(m_picker, direction == QBoxLayout::TopToBottom ? Qt::AlignLeft : Qt::Alignment());
    updateGeometry();
}

QStringList OptionPickerRow::optionTexts() const
{
    QStringList texts;
    for (const Option& option : m_options)
        texts << option.text;
    return texts;
}

void OptionPickerRow::choose(int value)
{
    const int index = m_picker->findData(value);
    if (index < 0)
        return;
    m_picker->setCurrentIndex(index);
    emit m_picker->activated(index);
}

void OptionPickerRow::refresh()
{
    // Only `activated` writes, and it comes from the user alone.
    m_picker->setCurrentIndex(m_picker->findData(m_read()));
}

} // namespace muralis
