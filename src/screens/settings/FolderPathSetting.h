#pragma once

#include "platform/Scheduler.h"

#include <QWidget>

#include <chrono>

namespace muralis {

class Clipboard;
class BorderedButton;
class SettingsManager;
class SymbolButton;

// One folder of the settings: its path on one line, shortened in the middle when
// long, and a button that copies the whole path and turns into a green check mark
// for 1.5 s. The local wallpaper folder also has a button that opens the folder
// panel to choose another one. The download folder is the library's own folder,
// where downloads really go (`downloadsFolder`); it is shown, not chosen.
class FolderPathSetting final : public QWidget {
    Q_OBJECT
public:
    enum class Folder { download, localWallpaper };

    static constexpr std::chrono::milliseconds CopiedFeedback{1500};

    FolderPathSetting(Folder folder, SettingsManager& settings, Scheduler& scheduler, Clipboard& clipboard,
                      const QString& downloadsFolder = {}, QWidget* parent = nullptr);

    QString path() const;
    QString shownPath() const;
    bool showsCopiedFeedback() const { return m_pendingFeedback > 0; }
    SymbolButton* copyButton() const { return m_copyButton; }
    // None for the download folder.
    BorderedButton* changeButton() const { return m_changeButton; }

    void copyPath();
    void changePath();

private:
    void refresh();
    void updateCopyButton();

    Folder m_folder;
    QString m_downloadsFolder;
    SettingsManager& m_settings;
    Scheduler& m_scheduler;
    Clipboard& m_clipboard;
    QWidget* m_pathView = nullptr;
    SymbolButton* m_copyButton = nullptr;
    BorderedButton* m_changeButton = nullptr;
    int m_pendingFeedback = 0; // copies since the feedback last ended
};

} // namespace muralis
