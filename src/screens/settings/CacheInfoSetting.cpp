/*
 * Builds the settings row: a label and a red clear button at the trailing edge. It then runs
 * clearing in two steps. The button opens a confirmation alert, and the alert's destructive choice
 * calls confirmClearCache. That asks CacheFolder to clear and keeps the button busy until the
 * callback reports the freed bytes. m_alert and m_clearing together stop a second alert, or a
 * second clearing, from starting while one is open or running.
 */
#include "screens/settings/CacheInfoSetting.h"

#include "app/PageContext.h"
#include "catalog/CacheFolder.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/BorderedButton.h"
#include "kit/ClampedLabel.h"
#include "kit/Palette.h"
#include "screens/settings/SettingsRowFrame.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace muralis {

namespace {
constexpr int kCacheInfoSpacing = 8;
} // namespace

CacheInfoSetting::CacheInfoSetting(CacheFolder& cache, GlobalNotificationManager& notices, PageContext& context,
                                   QWidget* parent)
    : QWidget(parent)
    , m_cache(cache)
    , m_notices(notices)
    , m_context(context)
{
    setObjectName(QStringLiteral("CacheInfoSetting"));
    setAttribute(Qt::WA_TranslucentBackground);
    // settingsRowFrame supplies the shared row frame and returns the vertical stack this row
    // fills.
    QBoxLayout* stack = settingsRowFrame(this, RowStack::vertical, kCacheInfoSpacing);
    stack->addWidget(settingsRowLabel(L(QStringLiteral("cache_operations")), this));
    auto* line = new QHBoxLayout;
    // The leading stretch pushes the clear button to the trailing edge of the line.
    line->addStretch(1);
    m_clearButton = new BorderedButton(L(QStringLiteral("clear_cache")), BorderedButton::Prominence::standard,
                                       BorderedButton::ControlSize::regular, this);
    m_clearButton->setObjectName(QStringLiteral("clearCache"));
    // Red that reads on the button's light face.
    m_clearButton->setTitleColor(Palette::tintedText(Palette::red()));
    connect(m_clearButton, &QAbstractButton::clicked, this, &CacheInfoSetting::showAlert);
    line->addWidget(m_clearButton);
    stack->addLayout(line);
}

void CacheInfoSetting::showAlert()
{
    // m_alert is a QPointer, so it becomes null again once the alert object is destroyed. Until
    // then, and while a clearing runs, another press does nothing.
    if (m_alert || m_clearing)
        return;
    // Created without a parent, because the page context presents it as a sheet.
    auto* alert = new QMessageBox;
    alert->setObjectName(QStringLiteral("clearCacheAlert"));
    alert->setIcon(QMessageBox::Warning);
    alert->setTextFormat(Qt::PlainText);
    alert->setWindowTitle(L(QStringLiteral("confirm_clear_cache")));
    alert->setText(L(QStringLiteral("confirm_clear_cache")));
    alert->setInformativeText(L(QStringLiteral("clear_cache_what_goes")));
    QPushButton* cancel = alert->addButton(L(QStringLiteral("cancel")), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* clear = alert->addButton(L(QStringLiteral("clear")), QMessageBox::DestructiveRole);
    clear->setObjectName(QStringLiteral("clear"));
    // Cancel is both the default and the escape button, so Return or Escape dismisses the alert
    // without clearing anything.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // Only the destructive button starts the clearing; any other button just closes the alert.
    connect(alert, &QMessageBox::buttonClicked, this, [this, clear](QAbstractButton* button) {
        if (button == clear)
            confirmClearCache();
    });
    m_alert = alert;
    m_context.presentSheet(alert);
}

void CacheInfoSetting::confirmClearCache()
{
    // Guards against a repeated call; m_clearing returns to false only inside the completion
    // callback.
    if (m_clearing)
        return;
    m_clearing = true;
    // The completion callback releases the busy state first. It then puts the freed byte count,
    // formatted, into the notice's {size} placeholder and emits cacheCleared.
    m_cache.clearCache(this, [this](qint64 freedBytes) {
        m_clearing = false;
        m_clearButton->setBusy(false);
        m_notices.showSuccess(
            L(QStringLiteral("cache_cleared_freed"))
                .replace(QStringLiteral("{size}"), isolatedValue(SettingsManager::formatByteCount(freedBytes))));
        emit cacheCleared();
    });
    // The button keeps the keyboard while the cache empties; a press meanwhile does nothing.
    m_clearButton->setBusy(true);
}

} // namespace muralis
