#pragma once

#include "platform/WindowList.h"
#include "platform/WindowReportExtension.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <memory>

namespace muralis {

// The windows GNOME Shell shows, native Wayland windows among them, as the
// program's own shell extension reports them over the session bus (GNOME gives
// other programs no list of its windows). The extension's object on the shell's
// connection answers GetWindows() and sends WindowsChanged() with the whole list
// whenever it changed; this list keeps the last one it heard and tells its
// listener, so nothing is polled. A window counts when it is on the workspace shown
// and not minimized; a maximized one covers its whole monitor, the top bar too.
//
// While the extension does not answer (not installed, turned off, or the shell
// started before it was installed) the list is `fallback`'s (the X11 windows of
// XWayland), and says so once in the log. The extension's state and turning it on
// go through the shell's org.gnome.Shell.Extensions; an extension the shell found
// only after it started is turned on in its setting (enabled-extensions) instead,
// and runs from the next login.
class GnomeShellWindowList final : public QObject, public WindowList, public WindowReportExtension {
    Q_OBJECT
public:
    static constexpr auto ExtensionUuid = "muralis-window-list@muralis.github.io";
    static constexpr auto ServiceName = "org.gnome.Shell";
    static constexpr auto ObjectPath = "/io/github/muralis/Muralis/WindowList";
    static constexpr auto InterfaceName = "io.github.muralis.Muralis.WindowList1";
    static constexpr auto ExtensionsPath = "/org/gnome/Shell";
    static constexpr auto ExtensionsInterface = "org.gnome.Shell.Extensions";

    // Asks the shell on `connection` at once; `fallback` may be null (no windows then).
    GnomeShellWindowList(QDBusConnection connection, std::unique_ptr<WindowList> fallback, QObject* parent = nullptr);
    ~GnomeShellWindowList() override;

    std::optional<QList<Window>> windows() const override;
    void setChangeListener(std::function<void()> changed) override;

    // True while the extension answers: its list is the one given.
    bool extensionAnswers() const { return m_answers; }
    void findState(std::function<void(State)> done) override;
    void turnOn(std::function<void(TurnOnResult)> done) override;

    // Asks the shell for the list again (the shell restarted, the extension was
    // turned on); the answer comes as a change.
    void refresh();

    // One window of the extension's report; nothing when it does not count
    // (minimized, on another workspace) or is malformed.
    static std::optional<Window> windowOf(const QVariantMap& report);

signals:
    // The extension began or stopped answering.
    void extensionAnswersChanged(bool answers);

private slots:
    void onWindowsChanged(const QDBusMessage& message);
    void onShellOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    void take(const QVariant& list);
    void setAnswers(bool answers);
    // Adds the extension to GNOME Shell's enabled-extensions; the error, if any.
    static std::optional<QString> enableInSettings();
    static bool filesInstalled();
    void tellListener() const;

    QDBusConnection m_connection;
    std::unique_ptr<WindowList> m_fallback;
    std::function<void()> m_listener;
    QList<Window> m_windows; // the extension's last list, frontmost first
    bool m_answers = false;
    bool m_toldNoExtension = false;
    quint64 m_generation = 0; // of the last request: an older answer is dropped
};

} // namespace muralis
