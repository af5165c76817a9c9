#pragma once

#include <QStringList>

#include <optional>

namespace muralis {

// What the command line and the environment settle before the program starts, as
// every desktop program does: "--help" (or "-h") and "--version" print and end;
// with no desktop to show windows on (neither DISPLAY nor WAYLAND_DISPLAY, no Qt
// platform chosen with QT_QPA_PLATFORM or -platform) the program says so on the
// terminal and ends with an error instead of running unseen, and so it does when
// the display servers those variables name do not answer (a desktop that ended).
// Where one of two named servers answers, Qt is pointed at that one. An option
// the program does not know is refused with the usage. Texts in the interface
// language.
namespace CommandLine {

// The process's exit code when it ends here; nothing when the program runs. Call
// first thing in main, before any application object.
std::optional<int> answerBeforeStart(int& argc, char** argv);
// The exit code when `arguments` (the application's, once Qt took its own options
// out) hold anything the program does not know: the usage is then on the terminal.
// Call right after the application object is made.
std::optional<int> refuseUnknownArguments(const QStringList& arguments);

// Asks the running copy to quit (the desktop entry's quit action).
inline const QString QuitArgument = QStringLiteral("--quit");

constexpr int NoDesktopExitCode = 1;
constexpr int UsageExitCode = 2;

} // namespace CommandLine

} // namespace muralis
