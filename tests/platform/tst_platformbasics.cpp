#include "support/TestMain.h"

#include "platform/JsonUserDefaults.h"
#include "platform/NotificationCenter.h"
#include "platform/Places.h"
#include "platform/fake/FakeScheduler.h"

#include <QDir>
#include <QTemporaryDir>

using namespace muralis;
using namespace std::chrono_literals;

class TestPlatformBasics : public QObject {
    Q_OBJECT
private slots:
    void userDefaultsKeepTypesAcrossReload();
    void unreadablePreferencesAreKeptAside();
    void notificationObserversFollowTheirContext();
    void fakeSchedulerRunsInTimeOrderAndHonoursCancel();
    void placesNeverLeaveTheFolder_data();
    void placesNeverLeaveTheFolder();
};

void TestPlatformBasics::userDefaultsKeepTypesAcrossReload()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    {
        JsonUserDefaults defaults(path);
        defaults.setValue(QStringLiteral("text"), QStringLiteral("fr"));
        defaults.setValue(QStringLiteral("flag"), false);
        defaults.setValue(QStringLiteral("whole"), 42);
        defaults.setValue(QStringLiteral("number"), 0.5);
        defaults.setValue(QStringLiteral("date"), when);
        defaults.setValue(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    }
    JsonUserDefaults reloaded(path);
    QCOMPARE(reloaded.value(QStringLiteral("text")).typeId(), QMetaType::QString);
    QCOMPARE(reloaded.value(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    QCOMPARE(reloaded.value(QStringLiteral("flag")).toBool(), false);
    QCOMPARE(reloaded.value(QStringLiteral("whole")).toLongLong(), 42);
    QCOMPARE(reloaded.value(QStringLiteral("number")).typeId(), QMetaType::Double);
    QCOMPARE(reloaded.value(QStringLiteral("date")).toDateTime(), when);
    QCOMPARE(reloaded.value(QStringLiteral("list")).toStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QVERIFY(!reloaded.value(QStringLiteral("absent")).isValid());
    reloaded.remove(QStringLiteral("text"));
    QVERIFY(!JsonUserDefaults(path).contains(QStringLiteral("text")));
}

void TestPlatformBasics::unreadablePreferencesAreKeptAside()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    JsonUserDefaults defaults(path);
    QVERIFY(defaults.keys().isEmpty());
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("prefs.json.corrupt-*")});
    QCOMPARE(aside.size(), 1);
}

void TestPlatformBasics::notificationObserversFollowTheirContext()
{
    NotificationCenter center;
    int heard = 0;
    QVariantMap info;
    auto* context = new QObject;
    center.addObserver(QStringLiteral("ping"), context, [&](const Notification& n) {
        ++heard;
        info = n.userInfo;
    });
    const auto token = center.addObserver(QStringLiteral("ping"), nullptr, [&](const Notification&) { ++heard; });
    center.post(QStringLiteral("ping"), {}, {{QStringLiteral("k"), 1}});
    QCOMPARE(heard, 2);
    QCOMPARE(info.value(QStringLiteral("k")).toInt(), 1);
    delete context;
    center.post(QStringLiteral("ping"));
    QCOMPARE(heard, 3);
    center.removeObserver(token);
    center.post(QStringLiteral("ping"));
    QCOMPARE(heard, 3);
    center.post(QStringLiteral("other"));
    QCOMPARE(center.observerCount(QStringLiteral("ping")), 0);
}

void TestPlatformBasics::fakeSchedulerRunsInTimeOrderAndHonoursCancel()
{
    FakeScheduler scheduler;
    QStringList order;
    scheduler.runLater(2000ms, nullptr, [&] { order << QStringLiteral("2s"); });
    scheduler.runLater(500ms, nullptr, [&] {
        order << QStringLiteral("0.5s");
        scheduler.runLater(500ms, nullptr, [&] { order << QStringLiteral("1s"); });
    });
    const auto cancelled = scheduler.runLater(700ms, nullptr, [&] { order << QStringLiteral("never"); });
    auto* context = new QObject;
    scheduler.runLater(800ms, context, [&] { order << QStringLiteral("gone"); });
    delete context;
    cancelled.cancel();
    scheduler.advance(1999ms);
    QCOMPARE(order, (QStringList{QStringLiteral("0.5s"), QStringLiteral("1s")}));
    QCOMPARE(scheduler.monotonicMs(), 1999);
    scheduler.advance(1ms);
    QCOMPARE(order.last(), QStringLiteral("2s"));
    QCOMPARE(scheduler.pendingCount(), 0);
}

void TestPlatformBasics::placesNeverLeaveTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inside");
    QTest::newRow("plain") << "photo_1.jpg" << true;
    QTest::newRow("sub folder") << "Thumbnails/a.jpg" << true;
    QTest::newRow("climbs out") << "../escape.jpg" << false;
    QTest::newRow("absolute") << "/etc/passwd" << true; // joined below the folder, not the root
    QTest::newRow("the folder itself") << "." << false;
}

void TestPlatformBasics::placesNeverLeaveTheFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, inside);
    const QString joined = Places::child(QStringLiteral("/data/muralis"), name);
    QCOMPARE(!joined.isEmpty(), inside);
    if (inside)
        QVERIFY(joined.startsWith(QStringLiteral("/data/muralis/")));
}

MURALIS_TEST_MAIN(TestPlatformBasics)
#include "tst_platformbasics.moc"
