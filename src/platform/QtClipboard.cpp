#include "platform/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace muralis {

Clipboard& Clipboard::shared()
{
    static QtClipboard clipboard;
    return clipboard;
}

void QtClipboard::setText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    clipboard->setText(text, QClipboard::Clipboard);
}

} // namespace muralis
