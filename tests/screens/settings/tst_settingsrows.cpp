// The setting rows of the settings page: each edits its setting of the shared
// store, saves once for each real change and never for showing, and shows
// changes made elsewhere in place.

#include "catalog/CacheFolder.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/UpdateManager.h"
#include "engine/DesktopIconManager.h"
#include "kit/BorderedButton.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"
#include "screens/settings/CacheInfoSetting.h"
#include "screens/settings/DynamicWallpaperVolumeSetting.h"
#include "screens/settings/FolderPathSetting.h"
#include "screens/settings/HideDesktopIconsSetting.h"
#include "screens/settings/MenuPicker.h"
#include "screens/settings/OptionPickerRow.h"
#include "screens/settings/PexelsApiKeySetting.h"
#include "screens/settings/SettingsItemRow.h"
#include "screens/settings/SettingsPageRig.h"
#include "screens/settings/SettingsScreensKit.h"
#include "screens/settings/SettingsSearchField.h"
#include "screens/settings/SwitchLine.h"
#include "screens/settings/SwitchToggle.h"
#include "screens/settings/SymbolButton.h"
#include "screens/settings/UpdateCheckSetting.h"
#include "screens/settings/WallpaperSourceSetting.h"
#include "support/NoticeChecks.h"
#include "support/SettingValue.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <cerrno>

#include <cmath>
#include <limits>

namespace tst_settingsrows {

using namespace muralis;
using namespace muralis::test;

namespace {

void clickSwitch(QWidget* row)
{
    // Clicks the first SwitchToggle found among the row's descendants; if none is found, QVERIFY
    // records the failure and returns from this helper only.
    SwitchToggle* toggle = row->findChild<SwitchToggle*>();
    QVERIFY(toggle);
    QTest::mouseClick(toggle, Qt::LeftButton);
}

// What the user does to each row: a new value, and then (where a row has one) the
// value already chosen again. Returns false when the row has no "same value" step.
bool changeRow(SettingsPageRig& rig, const QString& name, bool again)
{
    if (auto* picker = rig.row<OptionPickerRow>(name)) {
        // Choosing 0 or 1, whichever differs from the current value, is a real change; a repeat
        // chooses the current value. For example, current 0 chooses 1; on the repeat the current
        // value is 1, so 1 is chosen again and nothing should save.
        const int current = picker->picker()->currentData().toInt();
        const int other = current == 0 ? 1 : 0;
        picker->choose(again ? current : other);
        return true;
    }
    if (name == u"WallpaperSourceSetting") {
        if (again)
            return false;
        // Any click on the online switch flips it, so this row has no same-value step.
        QTest::mouseClick(rig.row<WallpaperSourceSetting>(name)->sourceSwitch(WallpaperSource::online), Qt::LeftButton);
        return true;
    }
    if (name == u"LocalWallpaperPathSetting") {
        // The same answer both times: a new folder, then the folder already set.
        rig.filePanels.answers.append(rig.dir.filePath(QStringLiteral("chosen")));
        QTest::mouseClick(rig.row<FolderPathSetting>(name)->changeButton(), Qt::LeftButton);
        return true;
    }
    if (name == u"DynamicWallpaperVolumeSetting") {
        // The test requires the value to change on the first call, so 40 must differ from the
        // starting volume; the second call sets 40 again, which is no change.
        rig.row<DynamicWallpaperVolumeSetting>(name)->slider()->setValue(40);
        return true;
    }
    // Typing again would change the key again, so this row has no same-value step.
    if (name == u"PexelsApiKeySetting") {
        QLineEdit* field = rig.row<PexelsApiKeySetting>(name)->keyField();
        if (again)
            return false;
        field->setFocus();
        // After the keystrokes the scheduler is advanced by the row's save delay, so the delayed
        // save has run before the caller counts saves.
        QTest::keyClicks(field, QStringLiteral("mykey0123456789"));
        rig.scheduler.advance(PexelsApiKeySetting::SaveDelay);
        return true;
    }
    if (name == u"UpdateCheckSetting") {
        if (again)
            return false;
        clickSwitch(rig.row<UpdateCheckSetting>(name)->switchLine());
        return true;
    }
    // The plain switch rows: a click is always a new value.
    if (again)
        return false;
    // The plain switch rows are found by their object name anywhere in the page.
    clickSwitch(rig.page->findChild<QWidget*>(name));
    return true;
}

} // namespace

class TestSettingsRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void everyRowSavesOnceForEachRealChange_data();
    void everyRowSavesOnceForEachRealChange();
    void rowsFollowChangesMadeElsewhere();
    void keySavesHalfASecondAfterTheLastKeystroke();
    void keySaveHappensAfterThePageClosed();
    void clearingTheKeySavesAtOnce();
    void blankKeyIsNoKey();
    void keyStatusTellsWhichKeyIsUsed_data();
    void keyStatusTellsWhichKeyIsUsed();
    void keyLinksOpenTheCataloguePages();
    void keyFieldIsMaskedAndRevealedWhileHeld();
    void volumeShowsTheNearestValidValue_data();
    void volumeShowsTheNearestValidValue();
    void volumeDragSavesEachWholeValueOnce();
    void volumeFillRunsFromZeroToTheKnob_data();
    void volumeFillRunsFromZeroToTheKnob();
    void folderChoiceCancelledAndConfirmed();
    void downloadRowShowsTheFolderDownloadsGoTo();
    void copyShowsFeedbackForOneAndAHalfSeconds();
    void pathReadsLeftToRightInARightToLeftWindow();
    void clearCacheCancelledThenConfirmed();
    void launchSwitchMakesAndRemovesTheLoginItem();
    void launchSwitchGoesBackWhenTheLoginItemFails();
    void launchSwitchIsOffForAnEntryOfAVanishedProgram();
    void updateFrequencyShowsOnlyWhileTheCheckIsOn();
    void failedSaveShowsTheStoredValue();
    void desktopIconSwitchFollowsTheDesktop();
    void menusListTheirOptionsInOrder();
    void everyChoiceFitsItsPickerInEveryLanguage_data();
    void everyChoiceFitsItsPickerInEveryLanguage();
};

void TestSettingsRows::everyRowSavesOnceForEachRealChange_data()
{
    QTest::addColumn<QString>("row");
    // Each row's object name is paired with the property that settingValue reads back, so one test
    // body covers every row.
    QTest::addColumn<QString>("property"); // the setting, as read back after a restart
    for (const auto& [row, property] : QList<std::pair<const char*, const char*>>{
             {"WallpaperChangeFrequencySetting", "wallpaperChangeFrequency"},
             {"WallpaperChangeModeSetting", "wallpaperChangeMode"},
             {"WallpaperSourceSetting", "wallpaperSources"},
             {"LocalWallpaperPathSetting", "localWallpaperPath"},
             {"CacheCleanupFrequencySetting", "cacheCleanupFrequency"},
             {"EnergySavingModeSetting", "energySavingMode"},
             {"VideoFrameRateSetting", "videoWallpaperFrameRate"},
             {"DynamicWallpaperVolumeSetting", "dynamicWallpaperVolume"},
             {"PexelsApiKeySetting", "pexelsApiKey"},
             {"HideDesktopIconsSetting", "hideDesktopIcons"},
             {"LaunchAtLoginSetting", "launchAtLogin"},
             {"UpdateCheckSetting", "autoCheckUpdate"},
         })
        QTest::newRow(row) << QString::fromLatin1(row) << QString::fromLatin1(property);
}

void TestSettingsRows::everyRowSavesOnceForEachRealChange()
{
    QFETCH(QString, row);
    QFETCH(QString, property);
    SettingsPageRig rig;
    rig.showPage();
    QVERIFY2(rig.page->findChild<QWidget*>(row), qPrintable(row));
    // Showing the page must not write anything; the save count starts at zero.
    QCOMPARE(rig.saves, 0); // showing saves nothing
    const QVariant before = test::settingValue(rig.settings(), property.toLatin1());

    QVERIFY(changeRow(rig, row, false));
    // Runs scheduled work such as deferred saves before the count is read.
    rig.scheduler.runPending();
    QCOMPARE(rig.saves, 1);
    const QVariant after = test::settingValue(rig.settings(), property.toLatin1());
    QVERIFY(after != before);

    // The same value again saves nothing.
    if (changeRow(rig, row, true)) {
        // A second is longer than any delay these rows use before saving, so a save still pending
        // would have run.
        rig.scheduler.advance(1s);
        QCOMPARE(rig.saves, 1);
    }

    // The change survives a restart: a new store over the same preferences and keyring.
    SettingsManager again(rig.defaults, rig.credentials, rig.app().notices(), rig.scheduler,
                          rig.dir.filePath(QStringLiteral("data")), rig.loginItems, rig.filePanels);
    // The store is rebuilt on the same preferences, keyring and data folder, so it reads back only
    // what was really written.
    QCOMPARE(test::settingValue(again, property.toLatin1()), after);
    // The key is in the keyring and in no preference.
    if (row == u"PexelsApiKeySetting") {
        QCOMPARE(rig.credentials.values.value(SettingsManager::PexelsApiKeyKey), QStringLiteral("mykey0123456789"));
        QVERIFY(!rig.defaults.contains(SettingsManager::PexelsApiKeyKey));
    }
}

void TestSettingsRows::rowsFollowChangesMadeElsewhere()
{
    SettingsPageRig rig;
    SettingsView& page = rig.showPage();
    QLineEdit* search = page.searchField()->findChild<QLineEdit*>();
    search->setFocus();
    // Typed before the changes, so the checks at the end show whether the page kept this field
    // through the updates.
    QTest::keyClicks(search, QStringLiteral("fre"));

    SettingsManager& s = rig.settings();
    // Every change goes through the store directly, not through the page, as another part of the
    // program would make it.
    s.setWallpaperChangeFrequency(WallpaperChangeFrequency::every6Hours);
    s.setVideoWallpaperFrameRate(VideoFrameRate::eighth);
    s.setWallpaperSources({WallpaperSource::local});
    s.setDynamicWallpaperVolume(55);
    s.setDownloadPath(QUrl::fromLocalFile(rig.dir.filePath(QStringLiteral("elsewhere"))));
    s.setPexelsApiKey(QStringLiteral("fromelsewhere"));

    QCOMPARE(
        rig.row<OptionPickerRow>(QStringLiteral("WallpaperChangeFrequencySetting"))->picker()->currentData().toInt(),
        int(WallpaperChangeFrequency::every6Hours));
    // The picker shows the label of the chosen option, not just the new index.
    QCOMPARE(rig.row<OptionPickerRow>(QStringLiteral("VideoFrameRateSetting"))->picker()->currentText(),
             QStringLiteral("Eighth"));
    auto* sources = rig.row<WallpaperSourceSetting>(QStringLiteral("WallpaperSourceSetting"));
    QVERIFY(!sources->sourceSwitch(WallpaperSource::online)->isChecked());
    QVERIFY(sources->sourceSwitch(WallpaperSource::local)->isChecked());
    QCOMPARE(
        rig.row<DynamicWallpaperVolumeSetting>(QStringLiteral("DynamicWallpaperVolumeSetting"))->valueLabel()->text(),
        QStringLiteral("55"));
    // The download row shows where downloads really go, whatever the stored folder says.
    QCOMPARE(rig.row<FolderPathSetting>(QStringLiteral("DownloadPathSetting"))->path(),
             rig.app().library().downloadsFolderPath());
    QCOMPARE(rig.row<PexelsApiKeySetting>(QStringLiteral("PexelsApiKeySetting"))->keyField()->text(),
             QStringLiteral("fromelsewhere"));
    // The page was updated in place: the field being typed in keeps the focus and its text.
    QVERIFY(search->hasFocus());
    QCOMPARE(page.searchText(), QStringLiteral("fre"));
}

void TestSettingsRows::keySavesHalfASecondAfterTheLastKeystroke()
{
    SettingsPageRig rig;
    rig.showPage();
    auto* row = rig.row<PexelsApiKeySetting>(QStringLiteral("PexelsApiKeySetting"));
    QVERIFY(!row->clearButton()->isVisible());
    QCOMPARE(row->statusLabel()->text(), QStringLiteral("Using the default API key"));
    row->keyField()->setFocus();
    const QString key = QStringLiteral("abcdefghij");
    // Each keystroke is 100 ms after the previous one, well inside the delay, so it pushes the
    // save back again.
    for (QChar c : key) {
        QTest::keyClick(row->keyField(), c.toLatin1());
        // The store already holds what was typed so far: its key must equal the start of the typed
        // key of the same length.
        QCOMPARE(rig.settings().pexelsApiKey(), key.left(rig.settings().pexelsApiKey().size()));
        QVERIFY(row->clearButton()->isVisible());
        QCOMPARE(row->statusLabel()->text(), QStringLiteral("Custom API key set"));
        rig.scheduler.advance(100ms);
    }
    QCOMPARE(rig.saves, 0);
    // The last keystroke was followed by 100 ms, so 399 more makes 499 ms without a save and 1 ms
    // more makes 500 ms, when the single save runs.
    rig.scheduler.advance(399ms);
    QCOMPARE(rig.saves, 0);
    rig.scheduler.advance(1ms);
    QCOMPARE(rig.saves, 1);
    QCOMPARE(rig.credentials.values.value(SettingsManager::PexelsApiKeyKey), key);
    // Once the key is written, nothing writes it again.
    rig.scheduler.advance(5s);
    QCOMPARE(rig.saves, 1);
}

void TestSettingsRows::keySaveHappensAfterThePageClosed()
{
    SettingsPageRig rig;
    rig.showPage();
    auto* row = rig.row<PexelsApiKeySetting>(QStringLiteral("PexelsApiKeySetting"));
    row->keyField()->setFocus();
    QTest::keyClicks(row->keyField(), QStringLiteral("closing"));
    // Deleting the page does not cancel the pending save: it still runs 500 ms after the last
    // keystroke.
    delete rig.page; // another page is chosen
    QCOMPARE(rig.saves, 0);
    rig.scheduler.advance(500ms);
    QCOMPARE(rig.saves, 1);
    QCOMPARE(rig.credentials.values.value(SettingsManager::PexelsApiKeyKey), QStringLiteral("closing"));
}

void TestSettingsRows::clearingTheKeySavesAtOnce()
{
    SettingsPageRig rig;
    rig.settings().setPexelsApiKey(QStringLiteral("stored"));
    rig.settings().saveSettings();
    // The seeding save is not counted, so the counts below are only the page's.
    rig.saves = 0;
    rig.showPage();
    auto* row = rig.row<PexelsApiKeySetting>(QStringLiteral("PexelsApiKeySetting"));
    QCOMPARE(row->keyField()->text(), QStringLiteral("stored"));
    QVERIFY(row->clearButton()->isVisible());
    QTest::mouseClick(row->clearButton(), Qt::LeftButton);
    // Clearing saves at once, without the typing delay.
    QCOMPARE(rig.saves, 1);
    QCOMPARE(row->keyField()->text(), QString());
    QVERIFY(!row->clearButton()->isVisible());
    QVERIFY(rig.credentials.values.value(SettingsManager::PexelsApiKeyKey).isEmpty());
    // The change itself schedules the usual save, half a second later.
    rig.scheduler.advance(500ms);
    QCOMPARE(rig.saves, 2);
}

void TestSettingsRows::blankKeyIsNoKey()
{
    SettingsPageRig rig;
    rig.showPage();
    auto* row = rig.row<PexelsApiKeySetting>(QStringLiteral("PexelsApiKeySetting"));
    row->keyField()->setFocus();
    // A key of only spaces counts as no custom key: the status falls back to the default key and
    // the keyring stays empty.
    QTest::keyClicks(row->keyField(), QStringLiteral("   "));
    rig.scheduler.advance(500ms);
    QVERIFY(!row->hasCustomKey());
    QCOMPARE(row->statusLabel()->text(), QStringLiteral("Using the default API key"));
    QVERIFY(row->clearButton()->isVisible()); // blanks can still be cleared
    QVERIFY(rig.credentials.values.value(SettingsManager::PexelsApiKeyKey).isEmpty());
}

void TestSettingsRows::keyStatusTellsWhichKeyIsUsed_data()
{
    // Whitespace-only values on either side count as missing, as the "blank" row shows.
    QTest::addColumn<QString>("defaultKey"); // as configured for the program
    QTest::addColumn<QString>("typed");      // the user's own key
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("symbol");
    const QString required = QStringLiteral("An API key is required to browse online wallpapers");
    QTest::newRow("no key at all") << ""
                                   << "" << required << "exclamationmark.triangle.fill";
    QTest::newRow("blank default, blank own") << "   "
                                              << "  " << required << "exclamationmark.triangle.fill";
    QTest::newRow("default key") << kRigApiKey << ""
                                 << "Using the default API key"
                                 << "info.circle.fill";
    QTest::newRow("own key, no default") << ""
                                         << "mykey"
                                         << "Custom API key set"
                                         << "checkmark.circle.fill";
    QTest::newRow("own key and default") << kRigApiKey << "mykey"
                                         << "Custom API key set"
                                         << "checkmark.circle.fill";
}

void TestSettingsRows::keyStatusTellsWhichKeyIsUsed()
{
    QFETCH(QString, defaultKey);
    QFETCH(QString, typed);
    QFETCH(QString, status);
    QFETCH(QString, symbol);
    // The configure lambda captures the data value by reference and runs while the rig is built,
    // before the page reads the default key.
    SettingsPageRig rig([&defaultKey](AppConfig& config) { config.defaultApiKey = defaultKey; });
    rig.showPage();
    auto* row = rig.row<PexelsApiKeySetting>(QStringLiteral("PexelsApiKeySetting"));
    // Captured before typing, so the test can check that clearing brings back the earlier status.
    const QString before = row->statusLabel()->text();
    row->keyField()->setFocus();
    // An empty key sends no keystrokes, so that row checks the status the row starts with.
    QTest::keyClicks(row->keyField(), typed);
    QCOMPARE(row->statusLabel()->text(), status);
    QCOMPARE(row->statusIcon()->symbol(), symbol);
    if (!typed.isEmpty()) {
        // Clearing the own key shows again what was shown before it.
        QTest::mouseClick(row->clearButton(), Qt::LeftButton);
        QCOMPARE(row->statusLabel()->text(), before);
    }
    // The data tag names the screenshot, with spaces turned into dashes; for example, "no key at
    // all" becomes key-status-no-key-at-all.
    saveScreenshot(row,
                   QStringLiteral("key-status-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
}

void TestSettingsRows::keyLinksOpenTheCataloguePages()
{
    SettingsPageRig rig;
    rig.showPage();
    auto* row = rig.row<PexelsApiKeySetting>(QStringLiteral("PexelsApiKeySetting"));
    QTest::mouseClick(row->applyButton(), Qt::LeftButton);
    QTest::mouseClick(row->documentationButton(), Qt::LeftButton);
    // urlOpener records each opened URL in order, so the order of the two clicks matters.
    QCOMPARE(rig.urlOpener.opened,
             (QList<QUrl>{QUrl(QStringLiteral("https://www.pexels.com/api/")),
                          QUrl(QStringLiteral("https://www.pexels.com/api/documentation/"))}));
    QCOMPARE(row->applyButton()->toolTip(), QStringLiteral("Open the Pexels API page"));
    QCOMPARE(row->documentationButton()->toolTip(), QStringLiteral("View the Pexels API documentation"));
    QCOMPARE(row->clearButton()->toolTip(), QStringLiteral("Clear API Key"));
}

void TestSettingsRows::keyFieldIsMaskedAndRevealedWhileHeld()
{
    SettingsPageRig rig;
    rig.settings().setPexelsApiKey(QStringLiteral("secret"));
    rig.showPage();
    auto* row = rig.row<PexelsApiKeySetting>(QStringLiteral("PexelsApiKeySetting"));
    QCOMPARE(row->keyField()->echoMode(), QLineEdit::Password);
    // The key is shown only while the reveal button is held: a press shows it and the release
    // masks it again.
    QTest::mousePress(row->revealButton(), Qt::LeftButton);
    QCOMPARE(row->keyField()->echoMode(), QLineEdit::Normal);
    QTest::mouseRelease(row->revealButton(), Qt::LeftButton);
    QCOMPARE(row->keyField()->echoMode(), QLineEdit::Password);
}

void TestSettingsRows::volumeShowsTheNearestValidValue_data()
{
    // stored is the raw preference, shown is the whole number on the row, and played is the value
    // the store returns.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<double>("played"); // what the video wallpaper plays at, 0 to 100
    QTest::newRow("whole") << QVariant(40.0) << 40 << 40.0;
    // For display the fraction is dropped (37.9 shows 37), while playback keeps 37.9.
    QTest::newRow("fraction drops") << QVariant(37.9) << 37 << 37.9;
    QTest::newRow("above 100") << QVariant(150.0) << 100 << 100.0;
    QTest::newRow("below 0") << QVariant(-5) << 0 << 0.0;
    QTest::newRow("numeric text") << QVariant(QStringLiteral("62")) << 62 << 62.0;
    // Text that is not a number and NaN both become 0; infinity is clamped to 100, like other
    // values above the range.
    QTest::newRow("not a number") << QVariant(QStringLiteral("loud")) << 0 << 0.0;
    QTest::newRow("NaN") << QVariant(std::nan("")) << 0 << 0.0;
    QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << 100 << 100.0;
}

void TestSettingsRows::volumeShowsTheNearestValidValue()
{
    QFETCH(QVariant, stored);
    QFETCH(int, shown);
    QFETCH(double, played);
    SettingsPageRig rig;
    rig.defaults.setValue(SettingsManager::DynamicWallpaperVolumeKey, stored);
    // Writes the raw preference and reloads, so the value passes through the store's own parsing.
    rig.settings().loadSettings();
    QCOMPARE(rig.settings().dynamicWallpaperVolume(), played);
    rig.showPage();
    auto* row = rig.row<DynamicWallpaperVolumeSetting>(QStringLiteral("DynamicWallpaperVolumeSetting"));
    QCOMPARE(row->valueLabel()->text(), QString::number(shown));
    QCOMPARE(row->slider()->value(), shown);
    // Showing a value corrected for display does not write it back.
    QCOMPARE(rig.saves, 0);
}

void TestSettingsRows::volumeDragSavesEachWholeValueOnce()
{
    SettingsPageRig rig;
    rig.showPage();
    QSlider* slider = rig.row<DynamicWallpaperVolumeSetting>(QStringLiteral("DynamicWallpaperVolumeSetting"))->slider();
    // Holding the slider down stands in for a drag; the values 1, 2, 3, 3, 4 contain four changes,
    // so four saves, and the repeated 3 saves nothing.
    slider->setSliderDown(true);
    for (int v : {1, 2, 3, 3, 4})
        slider->setValue(v);
    slider->setSliderDown(false);
    QCOMPARE(rig.saves, 4);
    QCOMPARE(rig.settings().dynamicWallpaperVolume(), 4.0);
    QCOMPARE(
        rig.row<DynamicWallpaperVolumeSetting>(QStringLiteral("DynamicWallpaperVolumeSetting"))->valueLabel()->text(),
        QStringLiteral("4"));
}

void TestSettingsRows::volumeFillRunsFromZeroToTheKnob_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("leftFilled");
    QTest::addColumn<bool>("rightFilled");
    QTest::newRow("left to right, 0") << Qt::LeftToRight << 0 << false << false;
    QTest::newRow("left to right, 100") << Qt::LeftToRight << 100 << true << true;
    QTest::newRow("left to right, 50") << Qt::LeftToRight << 50 << true << false;
    QTest::newRow("right to left, 0") << Qt::RightToLeft << 0 << false << false;
    QTest::newRow("right to left, 100") << Qt::RightToLeft << 100 << true << true;
    QTest::newRow("right to left, 50") << Qt::RightToLeft << 50 << false << true;
}

// The accent fill runs from the 0 end to the knob: in a right-to-left window 0 is
// at the right, and the fill follows it there.
void TestSettingsRows::volumeFillRunsFromZeroToTheKnob()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, volume);
    QFETCH(bool, leftFilled);
    QFETCH(bool, rightFilled);
    SettingsPageRig rig;
    rig.settings().setDynamicWallpaperVolume(volume);
    rig.showPage();
    // Switched while the page shows, as when the language changes.
    qApp->setLayoutDirection(direction);
    // The guard restores the direction even when a QCOMPARE returns early, so later tests keep
    // left-to-right.
    const auto restore = qScopeGuard([] { qApp->setLayoutDirection(Qt::LeftToRight); });
    QSlider* slider = rig.row<DynamicWallpaperVolumeSetting>(QStringLiteral("DynamicWallpaperVolumeSetting"))->slider();
    QCOMPARE(slider->value(), volume);
    const QImage picture = slider->grab().toImage();
    const QColor accent = Palette::accent();
    // Samples the middle row of the slider's picture at a fraction of its width; the sample counts
    // as filled when the red, green and blue differences from the accent add up to under 40. At
    // volume 50 in a right-to-left window only the sample at 0.85 is filled.
    const auto filledAt = [&](qreal fraction) {
        const QColor c = picture.pixelColor(int(picture.width() * fraction), picture.height() / 2);
        return std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green())
            + std::abs(c.blue() - accent.blue())
            < 40;
    };
    QCOMPARE(filledAt(0.15), leftFilled);
    QCOMPARE(filledAt(0.85), rightFilled);
}

void TestSettingsRows::folderChoiceCancelledAndConfirmed()
{
    SettingsPageRig rig;
    int announced = 0;
    QObject::connect(&rig.settings(), &SettingsManager::localWallpaperFolderChosen, [&announced] { ++announced; });
    rig.showPage();
    auto* local = rig.row<FolderPathSetting>(QStringLiteral("LocalWallpaperPathSetting"));
    const QString before = local->path();

    // With no queued answer the panel counts as cancelled: it still opened once, starting at the
    // current folder, and nothing changes.
    QTest::mouseClick(local->changeButton(), Qt::LeftButton); // no answer: cancelled
    QCOMPARE(rig.filePanels.requests.size(), 1);
    QCOMPARE(rig.filePanels.requests.first().startFolder, before);
    QCOMPARE(local->path(), before);
    QCOMPARE(rig.saves, 0);
    // The announcement happens in a later scheduler turn, so pending work is run before counting.
    rig.scheduler.runPending(); // a choice is announced in a later turn
    QCOMPARE(announced, 0);

    const QString chosen = rig.dir.filePath(QStringLiteral("my walls"));
    rig.filePanels.answers.append(chosen);
    QTest::mouseClick(local->changeButton(), Qt::LeftButton);
    QCOMPARE(local->path(), chosen);
    QCOMPARE(local->shownPath().isEmpty(), false);
    QCOMPARE(rig.saves, 1);
    // The chosen folder exists after the choice even though the test never created it.
    QVERIFY(QFileInfo(chosen).isDir());
    // The signal is deferred, so it has not fired while the click is still being handled.
    QCOMPARE(announced, 0); // not before the click returned
    rig.scheduler.runPending();
    QCOMPARE(announced, 1);
}

void TestSettingsRows::downloadRowShowsTheFolderDownloadsGoTo()
{
    SettingsPageRig rig;
    rig.showPage();
    auto* row = rig.row<FolderPathSetting>(QStringLiteral("DownloadPathSetting"));
    const QString downloads = rig.app().library().downloadsFolderPath();
    QVERIFY(downloads.endsWith(QStringLiteral("/WallpaperDownloads")));
    QCOMPARE(row->path(), downloads);
    // It is shown and copied, not chosen: no button claims to change it.
    QVERIFY(!row->changeButton());
    QVERIFY(!row->findChild<BorderedButton*>());
    QTest::mouseClick(row->copyButton(), Qt::LeftButton);
    QCOMPARE(rig.clipboard.written, QStringList{downloads});
}

void TestSettingsRows::copyShowsFeedbackForOneAndAHalfSeconds()
{
    SettingsPageRig rig;
    // 120 x characters make the path long enough to be shortened in the middle; its first four
    // characters must still show at the start.
    const QString longPath = rig.dir.filePath(QStringLiteral("a folder with a rather long name/") + QString(120, u'x'));
    rig.settings().setLocalWallpaperPath(QUrl::fromLocalFile(longPath));
    rig.showPage();
    auto* row = rig.row<FolderPathSetting>(QStringLiteral("LocalWallpaperPathSetting"));
    // A long path stays on one line, shortened in its middle; the copy is whole.
    QVERIFY(row->shownPath().contains(QStringLiteral("…")));
    QVERIFY(row->shownPath().startsWith(rig.dir.path().left(4)));
    QCOMPARE(row->copyButton()->toolTip(), QStringLiteral("Copy"));
    QCOMPARE(row->changeButton()->text(), QStringLiteral("Edit"));

    QTest::mouseClick(row->copyButton(), Qt::LeftButton);
    QCOMPARE(rig.clipboard.written, QStringList{longPath});
    QVERIFY(row->showsCopiedFeedback());
    QCOMPARE(row->copyButton()->symbol(), QStringLiteral("checkmark"));
    // The second press comes 1000 ms after the first; the feedback still ends at 1500 ms (1000 +
    // 499 + 1), so a press during the feedback does not extend it.
    rig.scheduler.advance(1000ms);
    QTest::mouseClick(row->copyButton(), Qt::LeftButton);
    rig.scheduler.advance(499ms);
    QVERIFY(row->showsCopiedFeedback());
    // 1.5 s after the first press, 0.5 s after the second.
    rig.scheduler.advance(1ms);
    QVERIFY(!row->showsCopiedFeedback());
    QCOMPARE(row->copyButton()->symbol(), QStringLiteral("doc.on.doc"));
    QCOMPARE(rig.clipboard.written.size(), 2);
    // Copying writes the clipboard but no setting.
    QCOMPARE(rig.saves, 0);
}

void TestSettingsRows::pathReadsLeftToRightInARightToLeftWindow()
{
    SettingsPageRig rig;
    rig.settings().setLocalWallpaperPath(QUrl::fromLocalFile(rig.dir.filePath(QStringLiteral("walls/"))));
    rig.showPage();
    auto* path = rig.row<FolderPathSetting>(QStringLiteral("LocalWallpaperPathSetting"))
                     ->findChild<QWidget*>(QStringLiteral("folderPath"));
    QVERIFY(path);
    // The path is grabbed left-to-right first, and the right-to-left picture must match it pixel
    // for pixel.
    const QImage leftToRight = path->grab().toImage();
    // Text is laid out in the application's direction, as when the program runs in Arabic.
    qApp->setLayoutDirection(Qt::RightToLeft);
    const auto restore = qScopeGuard([] { qApp->setLayoutDirection(Qt::LeftToRight); });
    // Or its slashes would land at the wrong ends of its names.
    QCOMPARE(path->grab().toImage(), leftToRight);
}

void TestSettingsRows::clearCacheCancelledThenConfirmed()
{
    SettingsPageRig rig;
    CacheFolder& cache = rig.app().cacheFolder();
    QFile file(QDir(cache.thumbnailCacheDirectory()).filePath(QStringLiteral("thumb_photo_1.jpg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 3 x 1024 = 3072 bytes, which the page shows as 3.0 kB.
    file.write(QByteArray(3 * 1024, 'x'));
    file.close();
    SettingsView& page = rig.showPage();
    // A download is not the cache. (Made once the library has started: a file it
    // wrote that no record names is removed at its start.)
    rig.scheduler.runPending();
    const QString download
        = QDir(rig.app().library().downloadsFolderPath()).filePath(QStringLiteral("photo_1_original.jpg"));
    QVERIFY(QDir().mkpath(QFileInfo(download).absolutePath()));
    QFile downloaded(download);
    QVERIFY(downloaded.open(QIODevice::WriteOnly));
    downloaded.close();
    // Only the thumbnail is counted: the download file made above adds nothing to the cache size.
    QCOMPARE(page.cacheSize(), QStringLiteral("3.0 kB"));
    auto* row = rig.row<CacheInfoSetting>(QStringLiteral("CacheInfoSetting"));

    // Cancelled: nothing goes.
    QTest::mouseClick(row->clearButton(), Qt::LeftButton);
    QVERIFY(row->isShowingAlert());
    // The confirmation opens as a sheet, which the context records.
    QCOMPARE(rig.context.sheets.size(), 1);
    QMessageBox* alert = row->alert();
    QCOMPARE(alert->text(), QStringLiteral("Clear the Cache?"));
    // It says what goes and what stays.
    QCOMPARE(alert->informativeText(),
             QStringLiteral("Thumbnails, preview videos and update files that the app keeps to show things faster "
                            "will be deleted. Your downloads, favorites and your own files are not touched."));
    // The buttons are found by object name; QTRY is used because the alert closes in a later event
    // turn.
    alert->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    QTRY_VERIFY(!row->isShowingAlert());
    rig.scheduler.runPending();
    QVERIFY(file.exists());

    // Confirmed: cleared off the main thread, told, then the size is measured again.
    QTest::mouseClick(row->clearButton(), Qt::LeftButton);
    QCOMPARE(row->alert()->findChild<QPushButton*>(QStringLiteral("clear"))->text(), QStringLiteral("Clear"));
    row->alert()->findChild<QPushButton*>(QStringLiteral("clear"))->click();
    // Clearing has started but runs as scheduled work, so the row is busy until the scheduler runs
    // it.
    QVERIFY(row->isClearing());
    // The button keeps its place under the keyboard; a press meanwhile asks nothing.
    QVERIFY(row->clearButton()->isEnabled());
    QVERIFY(row->clearButton()->isBusy());
    // This runs the clearing job; the file goes, the download stays, and a success notice reports
    // the freed size.
    rig.scheduler.runPending();
    QVERIFY(!file.exists());
    QVERIFY(QFile::exists(download));
    QVERIFY(!row->isClearing());
    QVERIFY(row->clearButton()->isEnabled());
    QCOMPARE(successNotices(rig.app().notices()), QStringList{QStringLiteral("Cache cleared: 3.0 kB freed")});
    // A second turn of scheduled work measures the size again, and the page and the card subtitle
    // then read 0 B.
    rig.scheduler.runPending();
    QCOMPARE(page.cacheSize(), QStringLiteral("0 B"));
    QVERIFY(page.card(QStringLiteral("CacheInfoSetting"))->subtitle().endsWith(QStringLiteral(": 0 B")));
    QVERIFY(errorNotices(rig.app().notices()).isEmpty());
    QCOMPARE(rig.saves, 0);
}

void TestSettingsRows::launchSwitchMakesAndRemovesTheLoginItem()
{
    SettingsPageRig rig;
    rig.settings().setLaunchAtLogin(false);
    rig.showPage();
    QWidget* row = rig.page->findChild<QWidget*>(QStringLiteral("LaunchAtLoginSetting"));
    // Each flip saves once and creates or removes the login item in step.
    clickSwitch(row);
    QCOMPARE(rig.saves, 1);
    QVERIFY(rig.loginItems.enabled);
    clickSwitch(row);
    QCOMPARE(rig.saves, 2);
    QVERIFY(!rig.loginItems.enabled);
}

void TestSettingsRows::launchSwitchGoesBackWhenTheLoginItemFails()
{
    SettingsPageRig rig;
    rig.settings().setLaunchAtLogin(false);
    rig.showPage();
    QWidget* row = rig.page->findChild<QWidget*>(QStringLiteral("LaunchAtLoginSetting"));
    SwitchToggle* toggle = row->findChild<SwitchToggle*>();
    // Setting a failure message makes the next change of the login item fail; the warning it logs
    // is expected so that it does not fail the test.
    rig.loginItems.failure = QStringLiteral("Cannot create the folder");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot create the folder$")));
    clickSwitch(row);
    QVERIFY(!toggle->isChecked());
    QVERIFY(!rig.settings().launchAtLogin());
    QVERIFY(!rig.loginItems.enabled);
    // The error notice is posted by scheduled work, so pending work is run before it is read.
    rig.scheduler.runPending();
    QCOMPARE(errorNotices(rig.app().notices()), QStringList{QStringLiteral("Launch at login could not be changed")});
    // The setting read back after a restart is the one in effect.
    SettingsManager again(rig.defaults, rig.credentials, rig.app().notices(), rig.scheduler,
                          rig.dir.filePath(QStringLiteral("data")), rig.loginItems, rig.filePanels);
    QVERIFY(!again.launchAtLogin());
}

// The login entry starts a program that is gone (its build folder removed): the page
// shows the switch off, and a flip writes a good entry.
void TestSettingsRows::launchSwitchIsOffForAnEntryOfAVanishedProgram()
{
    // Expected before the rig is built, because the warning is logged while the rig starts up with
    // the broken entry.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no longer exists")));
    // The configure step runs inside the rig's constructor and writes rig.loginItems, which must
    // already be built by then.
    SettingsPageRig rig([&rig](AppConfig&) {
        rig.loginItems.enabled = true;
        rig.loginItems.broken = true;
    });
    rig.showPage();
    QWidget* row = rig.page->findChild<QWidget*>(QStringLiteral("LaunchAtLoginSetting"));
    SwitchToggle* toggle = row->findChild<SwitchToggle*>();
    QVERIFY(!toggle->isChecked());
    clickSwitch(row);
    QVERIFY(toggle->isChecked());
    QVERIFY(rig.loginItems.isEnabled());
    QVERIFY(!rig.loginItems.isBroken());
}

// A save that never reached the disk leaves the switch showing what the disk holds,
// as the next start will.
void TestSettingsRows::failedSaveShowsTheStoredValue()
{
    SettingsPageRig rig;
    rig.showPage();
    SwitchToggle* toggle
        = rig.row<UpdateCheckSetting>(QStringLiteral("UpdateCheckSetting"))->switchLine()->findChild<SwitchToggle*>();
    const bool stored = toggle->isChecked();
    // The stored preferences are copied before the click, so the failed save can report them as
    // what the disk still holds.
    const QMap<QString, QVariant> onDisk = rig.defaults.snapshot();
    clickSwitch(rig.row<UpdateCheckSetting>(QStringLiteral("UpdateCheckSetting"))->switchLine());
    QCOMPARE(toggle->isChecked(), !stored);

    // The pending save fails with a disk-full error; after it runs, the switch and the store
    // return to the stored value and one error notice appears.
    rig.defaults.failSave(FileProblem::fromErrno(ENOSPC), onDisk);
    rig.scheduler.runPending();
    QCOMPARE(toggle->isChecked(), stored);
    QCOMPARE(rig.settings().autoCheckUpdate(), stored);
    QCOMPARE(errorNotices(rig.app().notices()).size(), 1);
}

void TestSettingsRows::updateFrequencyShowsOnlyWhileTheCheckIsOn()
{
    SettingsPageRig rig;
    rig.showPage();
    auto* row = rig.row<UpdateCheckSetting>(QStringLiteral("UpdateCheckSetting"));
    QVERIFY(row->frequencyLine()->isVisible());
    row->frequencyLine()->choose(int(UpdateCheckFrequency::monthly));
    // The saves are counted as one for the frequency, one for turning the check off and one for
    // turning it on, which makes 3; the monthly choice survives while its line is hidden.
    QCOMPARE(rig.saves, 1);
    clickSwitch(row->switchLine());
    QVERIFY(!row->frequencyLine()->isVisible());
    QCOMPARE(rig.settings().updateCheckFrequency(), UpdateCheckFrequency::monthly);
    clickSwitch(row->switchLine());
    QVERIFY(row->frequencyLine()->isVisible());
    QCOMPARE(row->frequencyLine()->picker()->currentText(), QStringLiteral("Monthly"));
    QCOMPARE(rig.saves, 3);
    // The update checker follows the frequency: "never" means no automatic check.
    row->frequencyLine()->choose(int(UpdateCheckFrequency::never));
    QVERIFY(!rig.app().updates().shouldCheckForUpdates());
}

void TestSettingsRows::desktopIconSwitchFollowsTheDesktop()
{
    SettingsPageRig rig;
    // The manager believes the icons hidden; the desktop shows them.
    rig.defaults.setValue(QString::fromLatin1(DesktopIconManager::HideDesktopIconsKey), true);
    rig.app().desktopIcons().loadSettings();
    rig.settings().setHideDesktopIcons(true);
    rig.icons.visible = true;
    rig.showPage();
    auto* row = rig.row<HideDesktopIconsSetting>(QStringLiteral("HideDesktopIconsSetting"));
    // After the pending work the page shows the desktop's real state; the store adopts it and
    // saves once, without writing anything to the desktop.
    rig.scheduler.runPending();
    QVERIFY(!row->line()->toggle()->isChecked());
    QVERIFY(!rig.settings().hideDesktopIcons());
    QVERIFY(rig.icons.writes.isEmpty()); // adopted, never applied
    QCOMPARE(rig.saves, 1);

    // The switch applies through the manager, and the store's copy is saved.
    clickSwitch(row->line());
    // The click sends a single write of false to the desktop and saves the store's copy once.
    rig.scheduler.advance(5s);
    QCOMPARE(rig.icons.writes, QList<bool>{false});
    QVERIFY(rig.settings().hideDesktopIcons());
    QCOMPARE(rig.saves, 2);
    // The status menu's toggle moves the switch and saves the copy once.
    rig.app().desktopIcons().toggleDesktopIcons();
    QVERIFY(!row->line()->toggle()->isChecked());
    QVERIFY(!rig.settings().hideDesktopIcons());
    QCOMPARE(rig.saves, 3);
}

void TestSettingsRows::menusListTheirOptionsInOrder()
{
    SettingsPageRig rig;
    rig.showPage();
    // Each picker is read by its object name, and its options must appear in this order.
    auto texts
        = [&rig](const char* name) { return rig.row<OptionPickerRow>(QString::fromLatin1(name))->optionTexts(); };
    QCOMPARE(
        texts("WallpaperChangeFrequencySetting"),
        (QStringList{QStringLiteral("Manual"), QStringLiteral("Every 30 Minutes"), QStringLiteral("Every Hour"),
                     QStringLiteral("Every 2 Hours"), QStringLiteral("Every 6 Hours"), QStringLiteral("Every Day")}));
    QCOMPARE(texts("WallpaperChangeModeSetting"),
             (QStringList{QStringLiteral("Manual"), QStringLiteral("Random"), QStringLiteral("Sequential")}));
    QCOMPARE(texts("CacheCleanupFrequencySetting"),
             (QStringList{QStringLiteral("Never"), QStringLiteral("Daily"), QStringLiteral("Weekly"),
                          QStringLiteral("Monthly")}));
    QCOMPARE(texts("EnergySavingModeSetting"),
             (QStringList{QStringLiteral("Off"), QStringLiteral("Balanced"), QStringLiteral("Aggressive")}));
    QCOMPARE(texts("VideoFrameRateSetting"),
             (QStringList{QStringLiteral("Full"), QStringLiteral("Half"), QStringLiteral("Quarter"),
                          QStringLiteral("Eighth")}));
}

// A picker shows its choice cut short when the text is wider than the picker: in
// every language each choice of the energy and frame-rate menus reads whole.
void TestSettingsRows::everyChoiceFitsItsPickerInEveryLanguage_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<QSize>("page");
    // A wide page, and the page of a main window at its first size, where the
    // control column is at its narrowest.
    for (SupportedLanguage language : LocalizationManager::allCases()) {
        const QString name = LocalizationManager::rawValue(language);
        QTest::newRow(qPrintable(name + QStringLiteral(", wide page"))) << language << QSize(1100, 820);
        QTest::newRow(qPrintable(name + QStringLiteral(", first window size"))) << language << QSize(920, 740);
    }
}

void TestSettingsRows::everyChoiceFitsItsPickerInEveryLanguage()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(QSize, page);
    SettingsPageRig rig;
    rig.app().localization().setLanguage(language);
    rig.showPage(page);
    QStringList cut;
    const QList<MenuPicker*> pickers = rig.page->findChildren<MenuPicker*>();
    // Requiring at least five pickers keeps the check from passing when none are found.
    QVERIFY(pickers.size() >= 5);
    for (const MenuPicker* picker : pickers) {
        // The room the picker leaves for its text beside the chevron, as laid out
        // where it shows, else as it asks to be.
        const int width = picker->isVisibleTo(rig.page) ? picker->width() : picker->sizeHint().width();
        const qreal room = MenuPicker::textWidth(width);
        for (int i = 0; i < picker->count(); ++i)
            if (MenuPicker::shownText(picker->font(), picker->itemText(i), room) != picker->itemText(i))
                cut << picker->itemText(i);
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
}

MURALIS_TEST_MAIN(TestSettingsRows)

} // namespace tst_settingsrows

#include "tst_settingsrows.moc"
