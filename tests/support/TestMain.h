#pragma once

#include "catalog/UrlPolicy.h"
#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "platform/JsonUserDefaults.h"
#include "platform/Places.h"
#include "platform/ProcessSetup.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace muralis::test {

// Points HOME and the XDG folders at a fresh temporary folder so that no test
// touches the user's files or sees another test's leftovers.
inline void isolateHome(const QTemporaryDir& home)
{
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QByteArray dir = root + '/' + QByteArray(name).toLower();
        QDir().mkpath(QString::fromUtf8(dir));
        QFile::setPermissions(QString::fromUtf8(dir),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, dir);
    }
}

// The text lookup of views and value types (`L()`) reads the language service the
// program published; a test process gets one over its isolated preferences, in
// English unless a language was chosen there.
struct TestLocalization {
    JsonUserDefaults defaults{Places::preferencesFile()};
    LocalizationManager manager{defaults, {QStringLiteral("en-US")}};
    SharedInstance<LocalizationManager>::Publication published{manager};
};

// Folder for screenshots and other files a person may want to look at after a run.
inline QString outputFolder()
{
    QString dir = qEnvironmentVariable("MURALIS_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::current().filePath(QStringLiteral("test-output"));
    QDir().mkpath(dir);
    return dir;
}

// Gives the offscreen platform (when it is the one in use) one screen of `size`
// instead of its default 800 x 800, for views sized from the screen. Call before
// the application object is made; `folder` must outlive it.
inline void useOffscreenScreen(const QTemporaryDir& folder, QSize size)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen"))
        return;
    const QString path = folder.filePath(QStringLiteral("offscreen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QStringLiteral(R"({"screens": [{"name": "offscreen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                              R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(size.width())
                   .arg(size.height())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + path.toUtf8());
}

} // namespace muralis::test

// The test programs hold the tests of one folder of tests/ each (tests_engine, ...);
// the first argument names the test to run: its file's name (`tst_wallpapermanager`).
// Each test file puts its code, MURALIS_TEST_MAIN included, in a namespace named
// after the file, so that no two files of a program share a name.
namespace muralis::test {

using TestEntry = int (*)(int argc, char* argv[]);

// Enters the test of `sourceFile` (its __FILE__), whose class is `testClass`, into
// the program's list.
bool registerTest(const char* sourceFile, const QMetaObject& testClass, TestEntry entry);

// Runs the test named by the first argument, with the other arguments.
int runNamedTest(int argc, char* argv[]);

// The arguments that run this test again in a child process of the same program
// (QCoreApplication::applicationFilePath()), with `testArguments` for QtTest.
QStringList ownTestArguments(const QStringList& testArguments);

} // namespace muralis::test

// A test's start: a fresh home, the application object, then the test object.
#define MURALIS_TEST_ENTRY(TestObject, beforeApplication, afterApplication)                                            \
    [](int argc, char* argv[]) -> int {                                                                                \
        QTemporaryDir home;                                                                                            \
        muralis::test::isolateHome(home);                                                                              \
        muralis::UrlPolicy::allowEveryLocalAddress(true); /* the tests' own servers on 127.0.0.1 */                    \
        beforeApplication;                                                                                             \
        muralis::prepareProcessEnvironment();                                                                          \
        QApplication app(argc, argv);                                                                                  \
        muralis::setApplicationIdentity();                                                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        afterApplication;                                                                                              \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

// Enters the file's test class into its program, in English.
#define MURALIS_TEST_MAIN(TestObject)                                                                                  \
    [[maybe_unused]] const bool muralisTestRegistered = muralis::test::registerTest(                                   \
        __FILE__, TestObject::staticMetaObject,                                                                        \
        MURALIS_TEST_ENTRY(TestObject, (void)0, muralis::test::TestLocalization localization));

// As MURALIS_TEST_MAIN, on an offscreen screen of the given size, with no language
// service published (the test publishes its own).
#define MURALIS_TEST_MAIN_ON_SCREEN(TestObject, width, height)                                                         \
    [[maybe_unused]] const bool muralisTestRegistered = muralis::test::registerTest(                                   \
        __FILE__, TestObject::staticMetaObject,                                                                        \
        MURALIS_TEST_ENTRY(TestObject, muralis::test::useOffscreenScreen(home, QSize(width, height)), (void)0));
