/*
 * Hands termination signals to the Qt event loop through a socket pair. The handler only writes
 * the signal number as one byte into one end. A QSocketNotifier on the other end reads the byte in
 * the event loop, logs it and quits the application.
 */
#include "platform/TerminationSignals.h"
#include "base/LogCategories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace muralis {

namespace {

// Index 0 is written by the handler and index 1 is read by the notifier; -1 means nothing is set
// up yet.
int s_pipe[2] = {-1, -1};

void onSignal(int number)
{
    // Only async-signal-safe work here: hand the number to the event loop.
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[0], &byte, 1);
}

} // namespace

void quitOnTerminationSignals()
{
    // A second call after a successful one does nothing.
    if (s_pipe[0] != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0) {
        qCWarning(lcApp).noquote() << "Termination signals cannot be watched";
        return;
    }
    // The notifier is parented to the application object, so that object must already exist.
    auto* notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        if (::read(s_pipe[1], &byte, 1) == 1) {
            qCInfo(lcApp).noquote() << "Quitting on signal" << int(byte);
            QCoreApplication::quit();
        }
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by one of these signals restart instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

} // namespace muralis
