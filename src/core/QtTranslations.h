#pragma once

#include "core/LocalizationManager.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTranslator>

namespace muralis {

// Qt's own texts (the buttons and labels of its file dialog, its context menus)
// in the interface language: Qt's translation of its base module, and the default
// locale (which the MIME database's file kinds are read in), switched with every
// language change. A language Qt has no translation for gets Qt's English, with an
// English default locale, so that its dialogs are English throughout.
// Installing or removing the translation sends QEvent::LanguageChange to every
// widget, which Qt's own widgets answer by retranslating themselves.
class QtTranslations final : public QObject {
    Q_OBJECT
public:
    // `folder`: where Qt's "qtbase_<language>.qm" files are; by default Qt's own
    // translations folder.
    explicit QtTranslations(LocalizationManager& localization, QString folder = defaultFolder(),
                            QObject* parent = nullptr);
    ~QtTranslations() override;

    static QString defaultFolder();
    // The Qt locale whose translation serves `language`.
    static QLocale qtLocale(SupportedLanguage language);

    // True while a Qt translation is installed.
    bool isInstalled() const { return m_installed; }

private:
    void apply();

    LocalizationManager& m_localization;
    QString m_folder;
    QTranslator m_translator;
    bool m_installed = false;
    QLocale m_previousDefault; // given back when this ends
};

} // namespace muralis
