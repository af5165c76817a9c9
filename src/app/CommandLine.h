#pragma once

#include <optional>

namespace muralis {

// What the command line and the environment settle before the program starts, as
// every desktop program does: "--help" (or "-h") and "--version" print and end;
// with no desktop to show windows on (neither DISPLAY nor WAYLAND_DISPLAY, no Qt
// platform chosen with QT_QPA_PLATFORM or -platform) the program says so on the
// terminal and ends with an error instead of running unseen. Texts in the
// interface language. Call first thing in main, before any application object.
namespace CommandLine {

// The process's exit code when it ends here; nothing when the program runs.
std::optional<int> answerBeforeStart(int& argc, char** argv);

constexpr int NoDesktopExitCode = 1;

} // namespace CommandLine

} // namespace muralis
