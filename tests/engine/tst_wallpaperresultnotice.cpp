/*
 * Checks which notice reportWallpaperResult leaves in a GlobalNotificationManager for each
 * wallpaper outcome. The data function lists the outcome, an optional message, the expected notice
 * kind and its text. The test slot builds a fresh manager over a FakeScheduler and reports one
 * result. It runs the scheduler's pending work, then finds either no notice at all or exactly one,
 * whose key begins with the kind and whose message is the expected text.
 */
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "engine/WallpaperResultNotice.h"
#include "platform/fake/FakeScheduler.h"
#include "support/TestMain.h"

namespace tst_wallpaperresultnotice {

using namespace muralis;
using Outcome = WallpaperManager::Result::Outcome;

class TestWallpaperResultNotice : public QObject {
    Q_OBJECT
private slots:
    void reportsEachOutcome_data();
    void reportsEachOutcome();
};

void TestWallpaperResultNotice::reportsEachOutcome_data()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("message"); // "-": none
    QTest::addColumn<QString>("kind");    // "success", "error" or "" for no notice
    QTest::addColumn<QString>("text");
    const QString set = L(QStringLiteral("wallpaper_set_success"));
    QTest::newRow("set") << Outcome::set << "-"
                         << "success" << set;
    // A successful set shows the localized success text even when the result carries a message of
    // its own, here "done".
    QTest::newRow("set, with the engine's own text") << Outcome::set << "done"
                                                     << "success" << set;
    QTest::newRow("still downloading: the waiting text")
        << Outcome::waitingForDownload << "-"
        << "success" << L(QStringLiteral("wallpaper_downloading_please_wait"));
    // A failure's own message takes the place of the localized failure text.
    QTest::newRow("failure with a message") << Outcome::failed << "disk full"
                                            << "error"
                                            << "disk full";
    QTest::newRow("failure without a message") << Outcome::failed << "-"
                                               << "error" << L(QStringLiteral("wallpaper_set_failed"));
    // An empty message is handled like a missing one: both fall back to the localized failure
    // text.
    QTest::newRow("failure with an empty message") << Outcome::failed << ""
                                                   << "error" << L(QStringLiteral("wallpaper_set_failed"));
    // Whatever text comes with it, a replaced request is no failure.
    QTest::newRow("replaced by a newer request") << Outcome::cancelled << "Abgebrochen"
                                                 << ""
                                                 << "";
}

void TestWallpaperResultNotice::reportsEachOutcome()
{
    QFETCH(Outcome, outcome);
    QFETCH(QString, message);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    FakeScheduler clock;
    GlobalNotificationManager notices{clock};

    // The "-" marker maps to std::nullopt; any other string, the empty one included, becomes an
    // engaged optional, which is what tells the last two failure rows apart.
    reportWallpaperResult(notices,
                          {outcome, message == QStringLiteral("-") ? std::nullopt : std::optional<QString>(message)});
    // The checks below read the manager only after any work the report handed to the scheduler has
    // run.
    clock.runPending();
    if (kind.isEmpty()) {
        QVERIFY(notices.activeNotifications().isEmpty());
        return;
    }
    QCOMPARE(notices.activeNotifications().size(), 1);
    const NotificationEntry entry = notices.activeNotifications().first();
    // The key is checked by prefix only, so "success_..." or "error_..." passes whatever follows
    // the underscore.
    QVERIFY2(entry.key.startsWith(kind + QStringLiteral("_")), qPrintable(entry.key));
    QCOMPARE(entry.item.message, text);
}

MURALIS_TEST_MAIN(TestWallpaperResultNotice)

} // namespace tst_wallpaperresultnotice

#include "tst_wallpaperresultnotice.moc"
