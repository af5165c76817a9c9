/*
 * Accepts only local file URLs and http or https URLs that have a host. open hands such a URL to
 * QDesktopServices. openAndConfirm runs xdg-open itself so it can report an outcome to a callback.
 * That callback is wrapped so it fires at most once, and never after a given context object is
 * destroyed.
 */
#include "platform/DesktopUrlOpener.h"
#include "base/LogCategories.h"

#include <QDebug>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <utility>

namespace muralis {

bool UrlOpener::isOpenable(const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"file")
        return url.isLocalFile();
    // Other schemes such as mailto or ftp are refused, as is an http URL with an empty host.
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool DesktopUrlOpener::open(const QUrl& url)
{
    if (!isOpenable(url))
        return false;
    return QDesktopServices::openUrl(url);
}

void DesktopUrlOpener::openAndConfirm(const QUrl& url, QObject* context, Opened done)
{
    // Told once: by the exit status, a failed start or the time-out, whichever comes first.
    const auto answered = std::make_shared<bool>(false);
    const QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    auto answer = [answered, guard, guarded, done = std::move(done)](bool opened) {
        // std::exchange marks the answer as given on the first call, so a late exit or the
        // time-out returns here. A null context means no guard, so only a destroyed non-null
        // context is filtered.
        if (std::exchange(*answered, true) || (guarded && !guard) || !done)
            return;
        done(opened);
    };
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!isOpenable(url) || program.isEmpty()) {
        if (isOpenable(url))
            qCWarning(lcPlatform).noquote() << "No xdg-open to open" << url.toString(QUrl::RemoveQuery);
        // Queued to the event loop, so done is never called before openAndConfirm returns.
        QTimer::singleShot(0, [answer] { answer(false); });
        return;
    }
    // Without a parent: a browser that xdg-open runs in the foreground may outlive
    // whoever asked, and is never ended by us.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
        const bool opened = status == QProcess::NormalExit && code == 0;
        if (!opened)
            qCWarning(lcPlatform).noquote() << "xdg-open found no program for the address (exit status" << code << ")";
        answer(opened);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qCWarning(lcPlatform).noquote() << "xdg-open could not be started:" << process->errorString();
        answer(false);
        process->deleteLater();
    });
    // Because the timer is parented to the process, deleting the process cancels it. If xdg-open
    // is still running after ConfirmTimeoutMs, the address counts as opened.
    QTimer::singleShot(ConfirmTimeoutMs, process, [answer] { answer(true); });
    process->start();
}

} // namespace muralis
