#include "support/HeardAlerts.h"
#include "support/TestMain.h"

#include "kit/Announcement.h"

#include <QAccessible>
#include <QPointer>

namespace tst_announcement {

using namespace muralis;
using namespace muralis::test;

namespace {

QList<QWidget*> alertsOf(QWidget& window)
{
    QList<QWidget*> alerts;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(child);
        if (iface && iface->role() == QAccessible::AlertMessage)
            alerts << child;
    }
    return alerts;
}

QWidget* shownAlert(QWidget& window)
{
    QWidget* shown = nullptr;
    for (QWidget* alert : alertsOf(window))
        if (alert->isVisible()) {
            if (shown)
                return nullptr;
            shown = alert;
        }
    return shown;
}

QString nameOf(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace

class TestAnnouncement : public QObject {
    Q_OBJECT

private slots:
    void eachTextKeepsItsOwnAlert();
    void alertsDoNotPileUp();
    void aWindowShownAgainSaysNothingOld();
    void toldInTheWindowThePersonIsIn();
};

// A screen reader reads an alert's text when it gets to the event, which may be
// after the next text was told ("Loading wallpapers…" just before "Page 2 of 3"):
// the alert raised for the first still reads the first, and only the newest shows.
void TestAnnouncement::eachTextKeepsItsOwnAlert()
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    HeardAlerts heard;
    Announcement::announce(&window, QStringLiteral("Loading wallpapers, please wait..."));
    const QPointer<QWidget> first = shownAlert(window);
    QVERIFY(first);
    Announcement::announce(&window, QStringLiteral("Page 2 of 3 · 40 results"));
    const QPointer<QWidget> second = shownAlert(window);
    QVERIFY(second && second != first);
    QVERIFY(first);
    QCOMPARE(nameOf(first), QStringLiteral("Loading wallpapers, please wait..."));
    QCOMPARE(nameOf(second), QStringLiteral("Page 2 of 3 · 40 results"));
    // The same text twice is heard twice, as two notices are.
    Announcement::announce(&window, QStringLiteral("Page 2 of 3 · 40 results"));
    QCOMPARE(heard.texts(),
             (QStringList{QStringLiteral("Loading wallpapers, please wait..."),
                          QStringLiteral("Page 2 of 3 · 40 results"), QStringLiteral("Page 2 of 3 · 40 results")}));
    for (const HeardAlerts::Alert& alert : heard.alerts())
        QCOMPARE(alert.window.data(), &window);
    // Alerts sit inside the window and take no input.
    QWidget* alert = shownAlert(window);
    QVERIFY(window.rect().contains(alert->geometry()));
    QCOMPARE(alert->focusPolicy(), Qt::NoFocus);
}

// A window that announces all day keeps a few alerts, not one per text.
void TestAnnouncement::alertsDoNotPileUp()
{
    QWidget window;
    window.show();
    for (int i = 0; i < 50; ++i)
        Announcement::announce(&window, QStringLiteral("Page %1 of 50").arg(i + 1));
    QVERIFY(alertsOf(window).size() < 10);
    QCOMPARE(nameOf(shownAlert(window)), QStringLiteral("Page 50 of 50"));
}

// Back from the tray, the window tells nothing it told before it went.
void TestAnnouncement::aWindowShownAgainSaysNothingOld()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Announcement::announce(&window, QStringLiteral("Wallpaper set successfully"));
    window.hide();
    HeardAlerts heard;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(heard.texts().isEmpty());
    // What is new is told as ever.
    Announcement::announce(&window, QStringLiteral("Download complete"));
    QCOMPARE(heard.texts(), QStringList{QStringLiteral("Download complete")});
}

// An outcome of no window (a download ended) is told in the active window; with
// none active, in the program's window shown last; with none shown, nowhere.
void TestAnnouncement::toldInTheWindowThePersonIsIn()
{
    HeardAlerts heard;
    Announcement::announceWhereThePersonIs(QStringLiteral("Download complete"));
    QVERIFY(heard.texts().isEmpty());
    QWidget main;
    main.show();
    QWidget sheet;
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    Announcement::announceWhereThePersonIs(QStringLiteral("Download complete"));
    QCOMPARE(heard.alerts().size(), 1);
    QCOMPARE(heard.alerts().first().window.data(), &main);
    QApplication::setActiveWindow(nullptr);
    Announcement::announceWhereThePersonIs(QStringLiteral("Path copied"));
    QCOMPARE(heard.alerts().size(), 2);
    QCOMPARE(heard.alerts().last().window.data(), &sheet);
}

MURALIS_TEST_MAIN(TestAnnouncement)

} // namespace tst_announcement

#include "tst_announcement.moc"
