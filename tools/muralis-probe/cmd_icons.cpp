/*
 * Runs the `icons` command, which hides, shows or reports the desktop icons. It first syncs the
 * manager with what the desktop currently shows. It then either prints the state, reports that no
 * change is needed, or applies the change and waits for `applyFinished`. `waitFor` bounds each
 * asynchronous step by 90 s and keeps only the first result. Exit codes: 0 on success, 1 on
 * failure, 2 for bad usage, 3 for an unsupported desktop.
 */
#include "ProbeCommand.h"

#include "app/AppServices.h"
#include "engine/DesktopIconManager.h"

#include <QEventLoop>
#include <QTimer>

namespace muralis::probe {
namespace {

constexpr int exitFailed = 1;
constexpr int exitUnsupported = 3;
// Long enough for a first attempt and every retry, with the tools' own time-outs.
constexpr int waitLimitMs = 90'000;

QString flagText(bool hidden)
{
    return QStringLiteral("hidden=") + (hidden ? QStringLiteral("true") : QStringLiteral("false"));
}

int reportUnsupported()
{
    err() << "unsupported: this desktop (XDG_CURRENT_DESKTOP=" << qEnvironmentVariable("XDG_CURRENT_DESKTOP")
          << ") has no setting for its desktop icons\n";
    return exitUnsupported;
}

// Any value outside the listed outcomes prints as "?".
const char* outcomeText(DesktopIconManager::Outcome outcome)
{
    switch (outcome) {
    case DesktopIconManager::Outcome::Verified:
        return "verified";
    case DesktopIconManager::Outcome::Unsupported:
        return "unsupported";
    case DesktopIconManager::Outcome::WriteFailed:
        return "failed: the desktop setting could not be written";
    case DesktopIconManager::Outcome::ReadFailed:
        return "failed: the desktop setting could not be read back";
    case DesktopIconManager::Outcome::GaveUp:
        return "failed: the desktop kept another state after every retry";
    }
    return "?";
}

// Runs the event loop until `finish` is called or the wait limit passes; returns
// the code given to `finish`.
int waitFor(const std::function<void(std::function<void(int)> finish)>& start)
{
    QEventLoop loop;
    // Stays at `exitFailed` unless `finish` sets it, so a timeout returns 1.
    int code = exitFailed;
    bool finished = false;
    auto finish = [&](int result) {
        // Only the first call counts. A timer that fires after a real result cannot overwrite it.
        if (finished)
            return;
        finished = true;
        code = result;
        loop.quit();
    };
    // `start` may call `finish` at once. In that case neither the timer nor the loop is used.
    start(finish);
    if (!finished) {
        // The timer is parented to the loop, so it is dropped when `waitFor` returns.
        QTimer::singleShot(waitLimitMs, &loop, [&] {
            err() << "timed out waiting for the desktop\n";
            finish(exitFailed);
        });
        loop.exec();
    }
    return code;
}

int runIcons(const QStringList& args)
{
    if (args.size() != 1
        || !QStringList{QStringLiteral("hide"), QStringLiteral("show"), QStringLiteral("state")}.contains(
            args.first())) {
        err() << "usage: icons hide|show|state\n";
        return 2;
    }
    const QString action = args.first();
    DesktopIconManager& manager = services().desktopIcons();

    // Start from what the desktop shows now, not from a flag remembered earlier.
    DesktopIcons::Status status = DesktopIcons::Status::Done;
    // The sync's own return code is ignored; the captured status is examined afterwards.
    waitFor([&](std::function<void(int)> finish) {
        // Calls `finish(0)` for every status. Unsupported and Failed are handled by the caller.
        manager.syncWithSystemState([&status, finish](bool, DesktopIcons::Status s) {
            status = s;
            finish(0);
        });
    });

    if (action == QLatin1String("state")) {
        if (status == DesktopIcons::Status::Unsupported)
            return reportUnsupported();
        if (status == DesktopIcons::Status::Failed) {
            err() << "could not read the desktop setting\n";
            return exitFailed;
        }
        out() << flagText(manager.isDesktopIconsHidden()) << "\n";
        return 0;
    }

    const bool hide = action == QLatin1String("hide");
    // When the desktop already matches, nothing is applied. An unsupported desktop still exits 3
    // rather than 0.
    if (manager.isDesktopIconsHidden() == hide) {
        if (status == DesktopIcons::Status::Unsupported)
            return reportUnsupported();
        out() << "already " << (hide ? "hidden" : "shown") << "\n" << flagText(manager.isDesktopIconsHidden()) << "\n";
        return 0;
    }

    QMetaObject::Connection connection;
    const int code = waitFor([&](std::function<void(int)> finish) {
        // Connected before the request, so an outcome emitted during `setDesktopIconsHidden` is
        // still caught.
        connection = QObject::connect(&manager, &DesktopIconManager::applyFinished, &manager,
                                      [&manager, finish](DesktopIconManager::Outcome outcome) {
                                          out() << outcomeText(outcome) << "\n";
                                          if (outcome == DesktopIconManager::Outcome::Verified)
                                              finish(0);
                                          else if (outcome == DesktopIconManager::Outcome::Unsupported)
                                              finish(exitUnsupported);
                                          else
                                              finish(exitFailed);
                                      });
        manager.setDesktopIconsHidden(hide);
    });
    // The slot's `finish` refers to locals of `waitFor` that no longer exist, so the connection
    // must not outlive this call.
    QObject::disconnect(connection);
    // This only prints the message; `code` already holds 3.
    if (code == exitUnsupported)
        reportUnsupported();
    // The flag is printed after every outcome, so callers see the state the desktop ended in.
    out() << flagText(manager.isDesktopIconsHidden()) << "\n";
    return code;
}

const ProbeRegistration icons({QStringLiteral("icons"), QStringLiteral("icons hide|show|state"), runIcons});

} // namespace
} // namespace muralis::probe
