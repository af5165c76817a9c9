#pragma once

#include <QPointer>
#include <QWidget>

#include <QMessageBox>

namespace muralis {

class BorderedButton;
class CacheFolder;
class GlobalNotificationManager;
class PageContext;

// Clears the cache (the thumbnails, preview videos and update answers the program
// keeps to show things faster; never the downloads, the favourites or the user's
// own files) after the user confirms it in an alert that says so. The clearing
// runs off the main thread; the button waits while it runs, then a notice tells
// how much was freed and cacheCleared() follows.
class CacheInfoSetting final : public QWidget {
    Q_OBJECT
public:
    CacheInfoSetting(CacheFolder& cache, GlobalNotificationManager& notices, PageContext& context,
                     QWidget* parent = nullptr);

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
    CacheFolder& m_cache;
    GlobalNotificationManager& m_notices;
    PageContext& m_context;
    BorderedButton* m_clearButton = nullptr;
    QPointer<QMessageBox> m_alert;
    bool m_clearing = false;
};

} // namespace muralis
