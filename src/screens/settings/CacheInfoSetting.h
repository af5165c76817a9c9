#pragma once

#include <QPointer>
#include <QWidget>

#include <QMessageBox>

namespace muralis {

class PageContext;
class Scheduler;
class BorderedButton;
class SettingsManager;

// Clears the cache (the files of the download folder and its thumbnails) after
// the user confirms it in an alert. The clearing runs off the main thread; the
// button waits while it runs, and cacheCleared() follows. A folder that may not
// be emptied is refused with a notice.
class CacheInfoSetting final : public QWidget {
    Q_OBJECT
public:
    CacheInfoSetting(SettingsManager& settings, Scheduler& scheduler, PageContext& context, QWidget* parent = nullptr);

    BorderedButton* clearButton() const { return m_clearButton; }
    // The confirmation alert while it is shown.
    QMessageBox* alert() const { return m_alert; }
    bool isShowingAlert() const { return m_alert != nullptr; }
    bool isClearing() const { return m_clearing; }

    void showAlert();
    void confirmClearCache();

signals:
    void cacheCleared();

private:
    SettingsManager& m_settings;
    Scheduler& m_scheduler;
    PageContext& m_context;
    BorderedButton* m_clearButton = nullptr;
    QPointer<QMessageBox> m_alert;
    bool m_clearing = false;
};

} // namespace muralis
