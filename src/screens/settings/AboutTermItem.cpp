/*
 * Lays out one terms line: a fixed-width frame holding the symbol at its top-left corner, then a
 * word-wrapping label that takes the rest of the row.
 */
#include "screens/settings/AboutTermItem.h"

#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>

namespace muralis {

AboutTermItem::AboutTermItem(const QString& icon, const QColor& color, const QString& text, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing);
    // The symbol at the leading edge of a fixed-width frame, so the texts line up.
    auto* frame = new QWidget(this);
    frame->setFixedWidth(SymbolFrameWidth);
    auto* frameLayout = new QHBoxLayout(frame);
    // The one-pixel top margin moves the top-aligned symbol down a little against the label's
    // first line of text.
    frameLayout->setContentsMargins(0, 1, 0, 0);
    frameLayout->addWidget(new SymbolView(icon, SymbolSize, color, frame), 0, Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(frame, 0, Qt::AlignTop);
    QLabel* label = makePlainLabel(text, Palette::font(TextSize), Palette::primaryLabel(), this);
    label->setWordWrap(true);
    // Stretch 1 gives the label all spare width, so a long text wraps inside the row; AlignTop
    // keeps its first line beside the symbol.
    row->addWidget(label, 1, Qt::AlignTop);
}

} // namespace muralis
