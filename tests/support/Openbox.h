#pragma once

// Starts openbox on the test's X server for the tests that need a window manager
// which frames, places and activates windows as a desktop's does.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace muralis::test {

// Starts `openbox` (the caller found the program) and waits until it manages the
// screen: it runs its start-up command only then. False when it did not come up
// within `waitMs`.
inline bool startOpenbox(QProcess& process, const QString& openbox, const QString& folder, int waitMs)
{
    const QString ready = folder + QStringLiteral("/openbox-ready");
    process.start(openbox,
                  {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    return process.waitForStarted() && QTest::qWaitFor([&] { return QFile::exists(ready); }, waitMs);
}

} // namespace muralis::test
