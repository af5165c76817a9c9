#pragma once

// Shared pieces of the about, update settings and donation page tests.

#include "core/SettingsManager.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace muralis::test {

// Counts the saves of the settings store.
class SaveCounter {
public:
    explicit SaveCounter(SettingsManager& settings)
        : m_connection(QObject::connect(&settings, &SettingsManager::settingsSaved, [this] { ++count; }))
    {}
    ~SaveCounter() { QObject::disconnect(m_connection); }
    SaveCounter(const SaveCounter&) = delete;
    SaveCounter& operator=(const SaveCounter&) = delete;

    int count = 0;

private:
    QMetaObject::Connection m_connection;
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
