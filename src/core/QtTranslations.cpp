#include "core/QtTranslations.h"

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
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

QString QtTranslations::defaultFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QLocale QtTranslations::qtLocale(SupportedLanguage language)
{
    // Qt names the two Chinese scripts by their territories.
    switch (language) {
    case SupportedLanguage::simplifiedChinese:
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    case SupportedLanguage::traditionalChinese:
        return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    default:
        return QLocale(LocalizationManager::rawValue(language));
    }
}

void QtTranslations::apply()
{
    const SupportedLanguage language = m_localization.currentLanguage();
    if (m_installed) {
        QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }
    // English is Qt's own language; a language without a translation stays in English.
    if (language == SupportedLanguage::english)
        return;
    if (!m_translator.load(qtLocale(language), kQtBaseCatalogue, QStringLiteral("_"), m_folder)) {
        qInfo().noquote() << "[QtTranslations] No Qt translation for" << LocalizationManager::rawValue(language) << "in"
                          << m_folder << "- Qt's dialogs stay in English";
        return;
    }
    m_installed = QCoreApplication::installTranslator(&m_translator);
}

} // namespace muralis
