#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "platform/NotificationCenter.h"
#include "platform/fake/FakeScheduler.h"
#include "app/components/DisplayMenu.h"
#include "app/components/PhotographerCredit.h"
#include "screens/browse/WallpaperGridItem.h"
#include "support/ServicesRig.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QPushButton>

using namespace muralis;

Q_DECLARE_METATYPE(muralis::WallpaperManager::Result::Outcome)

class TestWallpaperGridItem : public QObject {
    Q_OBJECT
private slots:
    void sizesTheCard_data();
    void sizesTheCard();
    void reportsSetResultsAsNotices_data();
    void reportsSetResultsAsNotices();
    void namesDisplayMenuRows();
    void photographerLinkOpensOnlyWebAddresses_data();
    void photographerLinkOpensOnlyWebAddresses();
};

void TestWallpaperGridItem::sizesTheCard_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("1000, 3 columns") << false << 1000.0 << 3 << QSizeF(920.0 / 3, 920.0 / 3 * 9 / 16);
    QTest::newRow("1000, 3 columns, vertical") << true << 1000.0 << 3 << QSizeF(920.0 / 3, 920.0 / 3 * 4 / 3);
    QTest::newRow("800, 4 columns: minimum width") << false << 800.0 << 4 << QSizeF(280, 157.5);
    QTest::newRow("800, 4 columns, vertical: minimum") << true << 800.0 << 4 << QSizeF(210, 280);
    QTest::newRow("one column") << false << 1000.0 << 1 << QSizeF(952, 952.0 * 9 / 16);
}

void TestWallpaperGridItem::sizesTheCard()
{
    QFETCH(bool, vertical);
    QFETCH(qreal, width);
    QFETCH(int, columns);
    QFETCH(QSizeF, size);
    const WallpaperOrientation orientation = vertical ? WallpaperOrientation::vertical : WallpaperOrientation::horizontal;
    QCOMPARE(WallpaperGridItem::cardSize(orientation, width, columns), size);
}

void TestWallpaperGridItem::reportsSetResultsAsNotices_data()
{
    using Outcome = WallpaperManager::Result::Outcome;
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("message");   // "-": none
    QTest::addColumn<QString>("kind");      // "success", "error" or "" for no notice
    QTest::addColumn<QString>("text");
    const QString set = L("wallpaper_set_success");
    QTest::newRow("set") << Outcome::set << "-" << "success" << set;
    QTest::newRow("set, with the engine's own text") << Outcome::set << "done" << "success" << set;
    QTest::newRow("still downloading: the waiting text")
        << Outcome::waitingForDownload << "-" << "success" << L("wallpaper_downloading_please_wait");
    QTest::newRow("failure with a message") << Outcome::failed << "disk full" << "error" << "disk full";
    QTest::newRow("failure without a message") << Outcome::failed << "-" << "error" << L("unknown_error");
    // Whatever text comes with it, a replaced request is no failure.
    QTest::newRow("replaced by a newer request") << Outcome::cancelled << "Abgebrochen" << "" << "";
}

void TestWallpaperGridItem::reportsSetResultsAsNotices()
{
    using Outcome = WallpaperManager::Result::Outcome;
    QFETCH(Outcome, outcome);
    QFETCH(QString, message);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    test::ServicesRig rig;
    FakeScheduler& scheduler = rig.scheduler;
    GlobalNotificationManager& notices = rig.app().notices();

    auto completion = WallpaperGridItem::handleSetWallpaperResult(BrowseServices::from(rig.app()));
    completion({outcome, message == "-" ? std::nullopt : std::optional<QString>(message)});
    scheduler.runPending();
    if (kind.isEmpty()) {
        QVERIFY(notices.activeNotifications().isEmpty());
        return;
    }
    QCOMPARE(notices.activeNotifications().size(), 1);
    const NotificationEntry entry = notices.activeNotifications().first();
    QVERIFY2(entry.key.startsWith(kind + "_"), qPrintable(entry.key));
    QCOMPARE(entry.item.message, text);
}

void TestWallpaperGridItem::namesDisplayMenuRows()
{
    DisplayInfo left;
    left.id = 7;
    left.name = "DP-1";
    const QList<DisplayTarget> targets{DisplayTarget::all(), DisplayTarget::specific(left)};
    QList<DisplayTarget> chosen;
    DisplayMenu menu(targets, [&](const DisplayTarget& t) { chosen.append(t); });
    QCOMPARE(menu.rows().size(), 2);
    QCOMPARE(menu.rows().at(0)->text(), QStringLiteral("全部显示器"));
    QCOMPARE(menu.rows().at(1)->text(), QStringLiteral("DP-1"));
    QCOMPARE(DisplayMenu::menuRowSymbol(targets.at(0)), QStringLiteral("display.2"));
    QCOMPARE(DisplayMenu::menuRowSymbol(targets.at(1)), QStringLiteral("display"));
    menu.rows().at(1)->click();
    QCOMPARE(chosen, QList<DisplayTarget>{DisplayTarget::specific(left)});
}

void TestWallpaperGridItem::photographerLinkOpensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://www.pexels.com/@someone" << true;
    QTest::newRow("http, upper-case scheme") << "HTTP://www.pexels.com/@someone" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("web scheme without a host") << "https:///nohost" << false;
}

void TestWallpaperGridItem::photographerLinkOpensOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QList<QUrl> urls;
    PhotographerCredit credit(QStringLiteral("Someone"), address, [&urls](const QUrl& url) { urls.append(url); });
    credit.nameButton()->click();
    QCOMPARE(urls.size(), opened ? 1 : 0);
}

MURALIS_TEST_MAIN(TestWallpaperGridItem)
#include "tst_wallpapergriditem.moc"
