#pragma once

#include "platform/FilePanels.h"

#include <functional>

class QFileDialog;
class QWidget;

namespace muralis {

// Open panels as QFileDialogs over the active window: the folder panel modal, the
// file panel window-modal without blocking. With `Chooser::desktops` the dialog is
// the desktop's own where the platform theme has one (the XDG desktop portal's);
// Qt's own dialog reads in the application's layout direction and language, with
// paths left to right.
class QtFilePanels final : public FilePanels {
public:
    static inline const QString FolderPanelName = QStringLiteral("folderPanel");
    static inline const QString FilePanelName = QStringLiteral("filePanel");

    enum class Chooser { qts, desktops };
    // How the window a panel came from is made active again: the request to the
    // window manager, and whether the window manager holds the input on a window.
    struct Handback {
        std::function<void(QWidget* window)> requestActivation;
        std::function<bool(QWidget* window)> desktopHoldsInput;
    };
    // The window manager's, asked through the display server where it can be (X11).
    static Handback desktopHandback();

    explicit QtFilePanels(Chooser chooser = Chooser::qts, Handback handback = desktopHandback())
        : m_chooser(chooser)
        , m_handback(std::move(handback))
    {}
    // The desktop's own where the user or the program chose a platform theme for it
    // (QT_QPA_PLATFORMTHEME), Qt's own otherwise.
    static Chooser chooserOfThisSession();

    std::optional<QString> chooseFolder(const QString& startFolder, const QString& confirmTitle) override;
    void chooseFiles(const QString& filterName, const QStringList& nameFilters,
                     std::function<void(const QStringList& paths)> chosen) override;

private:
    void prepare(QFileDialog& dialog) const;

    Chooser m_chooser;
    Handback m_handback;
};

} // namespace muralis
