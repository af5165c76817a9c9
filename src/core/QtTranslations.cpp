#include "core/QtTranslations.h"
#include "base/LogCategories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>

namespace muralis {

namespace {
const QString kQtBaseCatalogue = QStringLiteral("qtbase");
} // namespace

QtTranslations::QtTranslations(LocalizationManager& localization, QString folder, QObject* parent)
    : QObject(parent)
    , m_localization(localization)
    , m_folder(std::move(folder))
{
    apply();
    connect(&m_localization, &LocalizationManager::currentLanguageChanged, this, &QtTranslations::apply);
}

QtTranslations::~QtTranslations()
{
    QLocale::setDefault(m_previousDefault);
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

QString QtTranslations::defaultFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QLocale QtTranslations::qtLocale(SupportedLanguage language)
{
    return LocalizationManager::locale(language);
}

void QtTranslations::apply()
{
    const SupportedLanguage language = m_localization.currentLanguage();
    // Qt's own views read some of their words from the default locale rather than
    // from a translation: the kinds of files in the file chooser are the MIME
    // database's comments in the default locale's language.
    QLocale::setDefault(qtLocale(language));
    if (m_installed) {
        QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }
    // English is Qt's own language; a language without a translation stays in English.
    if (language == SupportedLanguage::english)
        return;
    if (!m_translator.load(qtLocale(language), kQtBaseCatalogue, QStringLiteral("_"), m_folder)) {
        qCInfo(lcSettings).noquote() << "No Qt translation for" << LocalizationManager::rawValue(language) << "in"
                                     << m_folder << "- Qt's dialogs stay in English";
        // All of them: not English buttons beside kinds of files and dates in the language.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return;
    }
    m_installed = QCoreApplication::installTranslator(&m_translator);
}

} // namespace muralis
