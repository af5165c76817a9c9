/*
 * Makes labels for plain text in a given font and colour, with a transparent background.
 */
#include "kit/Labels.h"

namespace muralis {

QLabel* makePlainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    setLabelColor(label, color);
    return label;
}

void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    // Text is set too, alongside WindowText, so both colour roles carry the same colour.
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

} // namespace muralis
