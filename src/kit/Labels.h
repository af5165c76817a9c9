#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace muralis {

// A label for plain text (never rich text) in a font and colour.
QLabel* makePlainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
void setLabelColor(QLabel* label, const QColor& color);

} // namespace muralis
