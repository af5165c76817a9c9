#pragma once

// Shared pieces of the about, update settings and donation page tests.

#include "core/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace muralis::test {

// Counts the saves of the settings store: every save posts
// "IntelligentWallpaperControlChanged".
class SaveCounter {
public:
    explicit SaveCounter(NotificationCenter& center)
        : m_center(center)
        , m_token(center.addObserver(NotificationNames::intelligentWallpaperControlChanged, nullptr,
                                     [this](const Notification&) { ++count; }))
    {}
    ~SaveCounter() { m_center.removeObserver(m_token); }
    SaveCounter(const SaveCounter&) = delete;
    SaveCounter& operator=(const SaveCounter&) = delete;

    int count = 0;

private:
    NotificationCenter& m_center;
    NotificationCenter::Token m_token;
};

// The texts of the visible labels under `root`, in widget order.
inline QStringList visibleTexts(const QWidget* root)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// The visible button under `root` titled `text`, or nullptr.
inline QAbstractButton* buttonTitled(const QWidget* root, const QString& text)
{
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->text() == text && button->isVisibleTo(root))
            return button;
    return nullptr;
}

// Saves a picture of `widget` under the test output folder.
inline void saveScreenshot(QWidget* widget, const QString& name)
{
    const QString path = outputFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    QVERIFY2(widget->grab().save(path), qPrintable(path));
}

} // namespace muralis::test
