// The desktop's opener tells a failure when no program took the address: xdg-open's
// exit status decides, and a missing xdg-open is a failure too.

#include "platform/DesktopUrlOpener.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/ToolStandIns.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace tst_desktopurlopener {

using namespace muralis;

class TestDesktopUrlOpener : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_path = qgetenv("PATH");
        m_dir = std::make_unique<QTemporaryDir>(); // a fresh folder for each case
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { qputenv("PATH", m_path); }

    void exitStatusTellsWhetherTheAddressWasTaken_data()
    {
        QTest::addColumn<QByteArray>("script"); // empty: no xdg-open at all
        QTest::addColumn<bool>("opened");
        QTest::newRow("a browser took it") << QByteArray("#!/bin/sh\necho \"$1\" > \"$0.asked\"\nexit 0\n") << true;
        QTest::newRow("no program for the address")
            << QByteArray("#!/bin/sh\necho \"$1\" > \"$0.asked\"\nexit 3\n") << false;
        QTest::newRow("the program failed") << QByteArray("#!/bin/sh\necho \"$1\" > \"$0.asked\"\nexit 4\n") << false;
        QTest::newRow("no xdg-open") << QByteArray() << false;
    }
    void exitStatusTellsWhetherTheAddressWasTaken()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, opened);
        const QString bin = m_dir->filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        if (!script.isEmpty())
            QVERIFY(test::installExecutable(bin + QStringLiteral("/xdg-open"), script));
        qputenv("PATH", bin.toLocal8Bit()); // nothing else to find

        DesktopUrlOpener opener;
        QObject context;
        QList<bool> told;
        // A query with a shell's special characters reaches the program as one argument, untouched.
        const QUrl url(QStringLiteral("https://example.org/get?a=1&b=$(touch%20x);"));
        opener.openAndConfirm(url, &context, [&told](bool ok) { told.append(ok); });
        QVERIFY(told.isEmpty()); // told in a later turn
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told.first(), opened);
        if (!script.isEmpty()) {
            QFile asked(bin + QStringLiteral("/xdg-open.asked"));
            QVERIFY(asked.open(QIODevice::ReadOnly));
            QCOMPARE(asked.readAll().trimmed(), url.toEncoded());
        }
        // What the helper's end left to do runs, and its process goes, and its time-out
        // with it: nothing is left that could answer again.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(told.size(), 1);
    }

    // Addresses the program never hands to the desktop are refused without running anything.
    void refusedAddressesRunNothing()
    {
        const QString bin = m_dir->filePath(QStringLiteral("bin"));
        QVERIFY(test::installExecutable(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\ntouch \"$0.ran\"\nexit 0\n"));
        qputenv("PATH", bin.toLocal8Bit());
        DesktopUrlOpener opener;
        QList<bool> told;
        opener.openAndConfirm(QUrl(QStringLiteral("javascript:alert(1)")), nullptr,
                              [&told](bool ok) { told.append(ok); });
        QTRY_COMPARE(told, QList<bool>{false});
        QVERIFY(!QFile::exists(bin + QStringLiteral("/xdg-open.ran")));
    }

    // A page that is gone by the end hears nothing.
    void goneContextHearsNothing()
    {
        const QString bin = m_dir->filePath(QStringLiteral("bin"));
        // A failing helper, whose end is told in the log as it is handled.
        QVERIFY(test::installExecutable(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\nexit 3\n"));
        qputenv("PATH", bin.toLocal8Bit());
        DesktopUrlOpener opener;
        test::LogCapture log;
        int told = 0;
        auto context = std::make_unique<QObject>();
        opener.openAndConfirm(QUrl(QStringLiteral("https://example.org/")), context.get(), [&told](bool) { ++told; });
        context.reset();
        QTRY_COMPARE(log.count(QStringLiteral("xdg-open found no program for the address")), 1);
        QCOMPARE(told, 0);
    }

private:
    QByteArray m_path;
    std::unique_ptr<QTemporaryDir> m_dir;
};

MURALIS_TEST_MAIN(TestDesktopUrlOpener)

} // namespace tst_desktopurlopener

#include "tst_desktopurlopener.moc"
