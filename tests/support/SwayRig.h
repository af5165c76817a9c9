#pragma once

// A headless sway for the tests that need a real Wayland compositor: the wlroots
// headless backend with the pixman renderer, no input devices, outputs of a chosen
// size that the test may add to, and pictures of each output read back with grim.
//
// Sway refuses to run as root. Run as root (as CI does), the rig runs it as the
// unprivileged user "nobody" with a home and a runtime folder of the rig's own
// that this user owns; clients of any user reach the compositor through the
// socket's absolute path in WAYLAND_DISPLAY. Run as anyone else, sway runs as
// that user.
//
// Headless outputs can be added but never taken away (wlroots 0.15 cannot turn
// one off). With `removableOutputs`, the compositor instead runs nested in a
// second, headless one: its outputs WL-1 .. WL-n are windows there, which
// removeOutput() closes as a monitor is unplugged.

#include <QImage>
#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace muralis::test {

class SwayRig {
public:
    struct Options {
        int outputs = 1;         // HEADLESS-1 .. HEADLESS-n
        QSize size{1280, 720};   // of each of them
        QString extraConfig;     // lines added to the compositor's configuration
        bool removableOutputs = false; // nested: outputs WL-1 .. WL-n that removeOutput() takes
    };

    // The colour every output shows where nothing else is drawn (0xRRGGBB).
    static constexpr quint32 kBackground = 0x203040;

    // Starts a compositor of its own and waits until its outputs are up; see ok().
    explicit SwayRig(Options options);
    SwayRig() : SwayRig(Options{}) {}
    // Ends the compositor it started (not one it only joined).
    ~SwayRig();
    SwayRig(const SwayRig&) = delete;
    SwayRig& operator=(const SwayRig&) = delete;

    // Joins the compositor that muralis-sway-run started for this test process
    // (WAYLAND_DISPLAY and SWAYSOCK in the environment); null when there is none.
    static std::unique_ptr<SwayRig> fromEnvironment();

    // Empty when sway and grim are installed; else what is missing (a test skips).
    static QString unavailableReason();

    bool ok() const { return m_error.isEmpty(); }
    // Why the compositor is not running, with the end of its log.
    QString error() const { return m_error; }

    QString waylandDisplay() const { return m_sway.waylandDisplay; } // the socket's absolute path
    QString swaySocket() const { return m_sway.swaySocket; }
    // A folder every user may read: pictures the compositor itself must open go here.
    QString sharedFolder() const { return m_sharedFolder; }

    // `base` with WAYLAND_DISPLAY and SWAYSOCK of this compositor (and an
    // XDG_RUNTIME_DIR where it had none), for a client process. Qt's platform is
    // left as `base` has it: add QT_QPA_PLATFORM=wayland for a native window.
    QProcessEnvironment clientEnvironment(
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // The same for this process itself (before it opens its own connections).
    void exportEnvironment() const;

    // Runs a sway command ("output HEADLESS-1 disable"); returns the compositor's
    // error, empty on success.
    QString command(const QString& text) const;
    // The compositor's answer to a query: "get_outputs", "get_tree", ...
    QJsonValue query(const QString& type) const;

    // The names of the active outputs, in the compositor's order.
    QStringList outputs() const;
    // Adds an output of `size` and returns its name (empty on failure).
    QString addOutput(QSize size);
    // Sets an output's size; false on failure.
    bool resize(const QString& output, QSize size);
    // Takes an output away as an unplugged monitor goes (only with removableOutputs);
    // false on failure.
    bool removeOutput(const QString& output);

    // What the output shows now (null on failure).
    QImage grab(const QString& output) const;

private:
    // One running compositor.
    struct Sway {
        std::unique_ptr<QProcess> process;
        QString waylandDisplay;
        QString swaySocket;
        QString logPath;
        QString command(const QString& text) const;
        QJsonValue query(const QString& type) const;
        QStringList outputs() const;
        QString logTail() const;
        void end();
    };
    struct Joined {};
    explicit SwayRig(Joined);
    QString start(const Options& options);
    QString launch(Sway& sway, const QString& name, const QString& config, QProcessEnvironment environment) const;
    // In the nested set-up, the window in the host that shows `output`.
    static QString hostWindow(const QString& output);
    bool onHostWindow(const QString& output, const QString& text) const;
    bool placeHostWindows(QSize size);

    std::unique_ptr<QTemporaryDir> m_dir;
    Sway m_host; // runs only with removableOutputs
    Sway m_sway;
    bool m_nested = false;
    uint m_uid = uint(-1);
    uint m_gid = uint(-1);
    QString m_error;
    QString m_sharedFolder;
    QString m_clientRuntime;
};

} // namespace muralis::test
