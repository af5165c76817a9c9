/*
 * Puts text on the clipboard through QClipboard, clearing it first; does nothing when the
 * application has no clipboard.
 */
#include "platform/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace muralis {

void QtClipboard::setText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    clipboard->setText(text, QClipboard::Clipboard);
}

} // namespace muralis
