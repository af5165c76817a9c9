#include "support/TestMain.h"

#include "app/ContentView.h"
#include "catalog/PexelsPhoto.h"
#include "catalog/UpdateManager.h"
#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "screens/browse/CustomResolutionView.h"
#include "screens/browse/PaginationView.h"
#include "screens/browse/WallpapersView.h"
#include "screens/settings/AboutView.h"
#include "screens/settings/SettingsPageRig.h"
#include "screens/settings/SettingsView.h"
#include "screens/settings/UpdateSettingsView.h"
#include "support/CatalogueFixtures.h"
#include "support/TextFit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QVBoxLayout>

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
    void pager_data() { languageRows(false); }
    void pager();
    void aboutPage_data() { languageRows(false); }
    void aboutPage();

private:
    static void languageRows(bool alsoLive = true);
};

namespace {

// The settings page's room in the window at its smallest: beside the sidebar, inside the panel margins.
QSize smallestPageSize()
{
    return {ContentView::MinimumWidth - ContentView::SidebarWidth - ContentView::PanelSpacing
                - 2 * ContentView::PanelMargin,
            ContentView::MinimumHeight - 2 * ContentView::PanelMargin};
}

// The page's room in the window as it opens, 1280 by 720.
QSize openingPageSize()
{
    return {1280 - ContentView::SidebarWidth - ContentView::PanelSpacing - 2 * ContentView::PanelMargin,
            720 - 2 * ContentView::PanelMargin};
}

// The widgets of `root`, shown now, that reach past its edges.
QStringList widgetsOutside(const QWidget* root)
{
    QStringList outside;
    for (const QWidget* child : root->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(root))
            continue;
        const QRect box(child->mapTo(root, QPoint(0, 0)), child->size());
        if (!root->rect().contains(box))
            outside << child->objectName() + QStringLiteral(" outside the bar");
    }
    return outside;
}

QString screenshotName(const QString& what)
{
    return outputFolder() + QStringLiteral("/texts_") + what + u'_'
        + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + QStringLiteral(".png");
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

void TestTextsWhole::languageRows(bool alsoLive)
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<bool>("live");
    for (SupportedLanguage language : LocalizationManager::allCases()) {
        const QString code = LocalizationManager::rawValue(language);
        QTest::newRow(qPrintable(code)) << language << false;
        if (alsoLive && language != SupportedLanguage::english)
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

// The pager of 534 pages, on its first, a middle and its last page, in the room the
// online page gives it in the window as it opens: every word whole, nothing beyond
// the bar (the jump and the page information go onto a second row where needed).
void TestTextsWhole::pager()
{
    QFETCH(SupportedLanguage, language);
    SettingsPageRig rig;
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    speak(rig, language);
    const int width = openingPageSize().width() - 2 * WallpapersView::PaginationPaddingX;
    constexpr qint64 pages = 534;
    for (const qint64 current : {qint64(1), qint64(267), pages}) {
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        auto* bar = new PaginationView(current, pages * 15 - 3, 15, {}, {}, &host);
        column->addWidget(bar);
        column->addStretch(1);
        host.resize(width, 240);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCoreApplication::processEvents();
        QCOMPARE(bar->width(), width);
        QCOMPARE(bar->lastPage(), pages);
        if (current == 267)
            bar->grab().save(screenshotName(QStringLiteral("pager")));
        const QStringList problems = textsNotShownWhole(bar) + widgetsOutside(bar);
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(current) + problems.join(u" | ")));
    }
    // A few pages, shown on the first and then moved to the third while hidden, which
    // adds the first and previous buttons to a bar already laid out; also in the narrower room
    // a 1280 x 720 screen leaves.
    for (const int room : {width, 870}) {
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        auto* bar = new PaginationView(1, 80, 15, {}, {}, &host);
        column->addWidget(bar);
        column->addStretch(1);
        host.resize(room, 240);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The results page hides its bar while the next page loads.
        bar->hide();
        bar->setValues(3, 80, 15);
        bar->show();
        QTRY_VERIFY2(textsNotShownWhole(bar).isEmpty() && widgetsOutside(bar).isEmpty(),
                     qPrintable(QStringLiteral("%1 wide: ").arg(room)
                                + (textsNotShownWhole(bar) + widgetsOutside(bar)).join(u" | ")));
    }
}

// The about page in the window as it opens, with a newer version found: every text
// whole, the address of the contact, and a date never broken across two lines.
void TestTextsWhole::aboutPage()
{
    QFETCH(SupportedLanguage, language);
    SettingsPageRig rig([](AppConfig& config) {
        config.contactEmail = QStringLiteral("support@muralis-wallpaper.example.org");
        config.websiteHost = QStringLiteral("muralis-wallpaper.example.org");
    });
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    speak(rig, language);
    rig.server.route(
        "GET", QStringLiteral("/app/update/check.php"),
        HttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("version"), QStringLiteral("1.2.0")},
                                                     {QStringLiteral("download_url"),
                                                      QStringLiteral("https://example.org/muralis/download")},
                                                     {QStringLiteral("release_notes"), QStringLiteral("Notes")},
                                                     {QStringLiteral("release_date"), QStringLiteral("2026-09-30")},
                                                     {QStringLiteral("file_size"), QStringLiteral("24 MB")}})
                               .toJson()));
    UpdateManager& updates = rig.app().updates();
    updates.checkForUpdates();
    QVERIFY(rig.pumpUntil([&] { return !updates.isCheckingUpdate(); }));
    QVERIFY(updates.hasNewVersion());
    auto* page = new AboutView(rig.context);
    rig.show(page, openingPageSize());
    rig.scheduler.advance(100ms);
    QCoreApplication::processEvents();
    page->grab().save(screenshotName(QStringLiteral("about")));

    QStringList problems = textsNotShownWhole(page);
    // A value is one piece: no line ends inside the date or the size.
    const auto keptWhole = [&](const QString& name, const QString& value) {
        auto* label = page->findChild<QLabel*>(name);
        QVERIFY2(label && label->isVisibleTo(page), qPrintable(name));
        const qsizetype at = QString(label->text()).replace(QChar(0x00A0), u' ').indexOf(value);
        QVERIFY2(at >= 0, qPrintable(label->text()));
        bool overflows = false;
        qreal height = 0;
        for (int start : wrappedLineStarts(label->text(), label->font(), label->contentsRect().width(),
                                           label->wordWrap(), &overflows, &height))
            if (start > at && start < at + value.size())
                problems << QStringLiteral("broken inside its value: ") + label->text();
    };
    keptWhole(QStringLiteral("releaseDateLabel"), localizedDate(QDate(2026, 9, 30)));
    keptWhole(QStringLiteral("fileSizeLabel"), localizedDataSize(qint64(24) * 1024 * 1024));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(" | "))));
}

MURALIS_TEST_MAIN(TestTextsWhole)

} // namespace tst_textswhole

#include "tst_textswhole.moc"
