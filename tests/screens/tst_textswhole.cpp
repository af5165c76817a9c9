#include "support/TestMain.h"

#include "app/ContentView.h"
#include "catalog/PexelsPhoto.h"
#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "screens/browse/CustomResolutionView.h"
#include "screens/settings/SettingsPageRig.h"
#include "screens/settings/SettingsView.h"
#include "screens/settings/UpdateSettingsView.h"
#include "support/CatalogueFixtures.h"
#include "support/TextFit.h"

#include <QMessageBox>
#include <QScopeGuard>

namespace tst_textswhole {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

// In every language, started in it or switched to it live from English, every text
// of the settings page (at the window's smallest size) and of the sheets shows
// whole: no label wider or taller than its room, no line ending inside a word
// ("Opschoonfrequen|tie"), no button narrower than its text.
class TestTextsWhole : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void settingsPage_data() { languageRows(); }
    void settingsPage();
    void sheets_data() { languageRows(); }
    void sheets();

private:
    static void languageRows();
};

namespace {

// The settings page's room in the window at its smallest: beside the sidebar, inside the panel margins.
QSize smallestPageSize()
{
    return {ContentView::MinimumWidth - ContentView::SidebarWidth - ContentView::PanelSpacing
                - 2 * ContentView::PanelMargin,
            ContentView::MinimumHeight - 2 * ContentView::PanelMargin};
}

// Puts the rig in `language`: before anything is built, or later, from English.
void speak(SettingsPageRig& rig, SupportedLanguage language)
{
    rig.app().localization().setLanguage(language);
    QGuiApplication::setLayoutDirection(LocalizationManager::layoutDirection(language));
    QCoreApplication::processEvents();
    rig.scheduler.advance(100ms);
    QCoreApplication::processEvents();
}

} // namespace

void TestTextsWhole::languageRows()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<bool>("live");
    for (SupportedLanguage language : LocalizationManager::allCases()) {
        const QString code = LocalizationManager::rawValue(language);
        QTest::newRow(qPrintable(code)) << language << false;
        if (language != SupportedLanguage::english)
            QTest::newRow(qPrintable(code + QStringLiteral(", switched live"))) << language << true;
    }
}

void TestTextsWhole::settingsPage()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(bool, live);
    SettingsPageRig rig;
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    if (!live)
        speak(rig, language);
    SettingsView& page = rig.showPage(smallestPageSize());
    if (live)
        speak(rig, language);
    QCoreApplication::processEvents(); // the layouts take the texts
    // A card's description may end with "…" after its second line, as it is meant to.
    const QStringList problems = textsNotShownWhole(
        &page, [](const QWidget* widget) { return widget->objectName() == u"settingsCardSubtitle"; });
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(" | "))));
}

void TestTextsWhole::sheets()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(bool, live);
    SettingsPageRig rig;
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    // A sheet opens in the language of the moment: the program's first, or one
    // switched to while the page it belongs to was on show.
    if (!live)
        speak(rig, language);
    SettingsView& page = rig.showPage(smallestPageSize());
    if (live)
        speak(rig, language);

    UpdateSettingsView updates(rig.settings());
    const WallpaperItem photo = WallpaperItem::fromPhoto(
        *PexelsPhoto::fromJson(CatalogueFixtures::photo(7, rig.server.url(), QSize(3840, 2560))));
    CustomResolutionView sizes(
        photo, QStringLiteral("1600"), QStringLiteral("900"), [](qint64, qint64) {},
        [](QSize) { return std::optional<QString>(); });
    sizes.setReplacedSize(QSize(1280, 720));
    const QList<QWidget*> shown{&updates, &sizes};
    for (QWidget* sheet : shown) {
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
    }

    // The confirmation before the cache is cleared.
    auto* clear = page.findChild<QAbstractButton*>(QStringLiteral("clearCache"));
    QVERIFY(clear);
    clear->click();
    QVERIFY(!rig.context.sheets.isEmpty());
    auto* alert = qobject_cast<QMessageBox*>(rig.context.sheets.last().data());
    QVERIFY(alert);
    QVERIFY(QTest::qWaitForWindowExposed(alert));

    for (QWidget* sheet : QList<QWidget*>{&updates, &sizes, alert}) {
        sheet->grab().save(outputFolder() + QStringLiteral("/texts_") + QLatin1String(sheet->metaObject()->className())
                           + u'_' + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')
                           + QStringLiteral(".png"));
        const QStringList problems = textsNotShownWhole(sheet);
        QVERIFY2(
            problems.isEmpty(),
            qPrintable(QLatin1String(sheet->metaObject()->className()) + QStringLiteral(": ") + problems.join(u" | ")));
    }
    alert->close();
}

MURALIS_TEST_MAIN(TestTextsWhole)

} // namespace tst_textswhole

#include "tst_textswhole.moc"
