/*
 * Tests the update-settings sheet, which SheetRig opens as a window-modal sheet over an empty host
 * window. The checks read the sheet's own parts: switch, frequency block, segmented picker and
 * Done button. SaveCounter counts how often the settings save, and the rig reads the stored values
 * back by key, so each test can tell a change in memory from a stored one. Together the tests
 * cover the default state and size, fitting texts in every language, the switch showing and hiding
 * the frequency, the picker saving only a new choice, and Done closing with the changes kept.
 */
#include "core/SettingsManager.h"
#include "kit/BorderedButton.h"
#include "kit/Motion.h"
#include "screens/settings/SegmentedPicker.h"
#include "screens/settings/SettingsScreensKit.h"
#include "screens/settings/SwitchToggle.h"
#include "screens/settings/UpdateSettingsView.h"
#include "support/ServicesRig.h"

#include <QLabel>
#include <QPointer>

namespace tst_updatesettingsview {

using namespace muralis;
using namespace muralis::test;

namespace {

// The sheet over the rig's window, as the about page presents it.
struct SheetRig : ServicesRig {
    UpdateSettingsView* open()
    {
        // The host window has to show first so the sheet has a window to be presented over.
        show(new QWidget);
        auto* sheet = new UpdateSettingsView(app().settings());
        context.presentSheet(sheet);
        // QVERIFY can only return from a void function, so it runs inside a lambda and open() can
        // still return the sheet.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(sheet)); }();
        return sheet;
    }
    // With nothing stored, the empty QVariant turns into an empty string, which the "already
    // chosen" row expects.
    QString storedFrequency() { return defaults.value(SettingsManager::UpdateCheckFrequencyKey).toString(); }
    QVariant storedAutoCheck() { return defaults.value(SettingsManager::AutoCheckUpdateKey); }
    void clickSegment(SegmentedPicker* picker, int index)
    {
        // Clicks the centre of the segment's own rectangle.
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(index).center());
    }
};

} // namespace

class TestUpdateSettingsView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void showsItsPartsAtItsSize();
    void textsFitTheFixedSizeInEveryLanguage_data();
    void textsFitTheFixedSizeInEveryLanguage();
    void switchShowsTheFrequencyAndSavesEachChange();
    void eachNewFrequencySavesOnce_data();
    void eachNewFrequencySavesOnce();
    void doneClosesAndKeepsTheChanges();
    void screenshots();
};

void TestUpdateSettingsView::showsItsPartsAtItsSize()
{
    SheetRig rig;
    SaveCounter saves(rig.app().settings());
    UpdateSettingsView* sheet = rig.open();
    // The width is fixed, but the height may grow beyond SheetSize for taller lines.
    QCOMPARE(sheet->width(), UpdateSettingsView::SheetSize.width());
    QVERIFY(sheet->height() >= UpdateSettingsView::SheetSize.height());
    QVERIFY(sheet->isWindow());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    const QStringList texts = visibleTexts(sheet);
    for (const char* text :
         {"Update Settings", "Automatic Update Check", "Look for new versions in the background", "Check Frequency",
          "How often Muralis looks for updates", "About the Check", "Asks the Muralis update service for new versions",
          "No personal data is sent with the check", "Runs quietly in the background"})
        QVERIFY2(texts.contains(QLatin1String(text)), text);
    QCOMPARE(sheet->doneButton()->text(), QStringLiteral("Done"));
    QCOMPARE(sheet->frequencyPicker()->titles(),
             (QStringList{QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly"),
                          QStringLiteral("Never")}));
    QCOMPARE(sheet->frequencyPicker()->currentIndex(), 1); // weekly by default
    QVERIFY(sheet->autoCheckSwitch()->isChecked());
    QVERIFY(sheet->frequencyBlock()->isVisible());
    // Everything fits: nothing is pushed below the sheet's bottom edge.
    for (QWidget* child : sheet->findChildren<QWidget*>())
        if (child->isVisible())
            QVERIFY2(child->mapTo(sheet, QPoint(0, child->height())).y() <= sheet->height(),
                     qPrintable(child->objectName()));
    // Opening saves nothing.
    QCOMPARE(saves.count, 0);
}

// The sheet keeps its width whatever the language and does not scroll: in every
// language each text fits on its line, and the sheet is as tall as its lines need
// (Thai and Chinese lines are taller), none squeezed.
void TestUpdateSettingsView::textsFitTheFixedSizeInEveryLanguage_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    for (SupportedLanguage language : LocalizationManager::allCases())
        QTest::newRow(qPrintable(LocalizationManager::rawValue(language))) << language;
}

void TestUpdateSettingsView::textsFitTheFixedSizeInEveryLanguage()
{
    QFETCH(SupportedLanguage, language);
    SheetRig rig;
    rig.app().localization().setLanguage(language);
    // The switch is on so the frequency picker shows and can be checked.
    rig.app().settings().setAutoCheckUpdate(true);
    UpdateSettingsView* sheet = rig.open();
    QCOMPARE(sheet->width(), UpdateSettingsView::SheetSize.width());
    for (QLabel* label : sheet->findChildren<QLabel*>()) {
        if (!label->isVisible())
            continue;
        // Less than two line heights means each text keeps to one line.
        QVERIFY2(label->heightForWidth(label->width()) < 2 * QFontMetrics(label->font()).height(),
                 qPrintable(label->text()));
        // The label must also be at least as tall as its one line needs.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
    }
    // Each choice of the frequency reads whole in its segment ("Toutes les semaines").
    SegmentedPicker* picker = sheet->frequencyPicker();
    QVERIFY(picker->isVisible());
    const QFontMetricsF metrics(picker->font());
    for (int i = 0; i < picker->titles().size(); ++i) {
        // shownTitle equal to the title means no choice is shortened, and each title's width must
        // fit its segment.
        QCOMPARE(picker->shownTitle(i), picker->titles().at(i));
        QVERIFY2(metrics.horizontalAdvance(picker->titles().at(i)) <= picker->segmentRect(i).width(),
                 qPrintable(picker->titles().at(i)));
        QVERIFY(picker->rect().contains(picker->segmentRect(i)));
    }
}

void TestUpdateSettingsView::switchShowsTheFrequencyAndSavesEachChange()
{
    SheetRig rig;
    rig.app().settings().setAutoCheckUpdate(false);
    // Starts off with a monthly frequency, so the block starts hidden.
    rig.app().settings().setUpdateCheckFrequency(UpdateCheckFrequency::monthly);
    SaveCounter saves(rig.app().settings());
    UpdateSettingsView* sheet = rig.open();
    QVERIFY(!sheet->autoCheckSwitch()->isChecked());
    QVERIFY(!sheet->frequencyBlock()->isVisible());

    QTest::mouseClick(sheet->autoCheckSwitch(), Qt::LeftButton);
    QVERIFY(rig.app().settings().autoCheckUpdate());
    QCOMPARE(saves.count, 1);
    QCOMPARE(rig.storedAutoCheck(), QVariant(true));
    QVERIFY(sheet->frequencyBlock()->isVisible());
    // Index 2 is the stored monthly frequency.
    QCOMPARE(sheet->frequencyPicker()->currentIndex(), 2);

    // Off keeps the stored frequency; on again shows it chosen.
    rig.clickSegment(sheet->frequencyPicker(), 0);
    QCOMPARE(saves.count, 2);
    QTest::mouseClick(sheet->autoCheckSwitch(), Qt::LeftButton);
    // Turning the switch off saves once more, but the daily frequency stays stored.
    QCOMPARE(saves.count, 3);
    QCOMPARE(rig.storedAutoCheck(), QVariant(false));
    QVERIFY(!sheet->frequencyBlock()->isVisible());
    QCOMPARE(rig.app().settings().updateCheckFrequency(), UpdateCheckFrequency::daily);
    QCOMPARE(rig.storedFrequency(), QStringLiteral("daily"));
    QTest::mouseClick(sheet->autoCheckSwitch(), Qt::LeftButton);
    QCOMPARE(saves.count, 4);
    QVERIFY(sheet->frequencyBlock()->isVisible());
    QCOMPARE(sheet->frequencyPicker()->currentIndex(), 0);

    // While the block is hidden, its frequency is not watched.
    QTest::mouseClick(sheet->autoCheckSwitch(), Qt::LeftButton);
    // After the fifth save the block is hidden again.
    QCOMPARE(saves.count, 5);
    rig.app().settings().setUpdateCheckFrequency(UpdateCheckFrequency::never);
    QCOMPARE(saves.count, 5);
}

void TestUpdateSettingsView::eachNewFrequencySavesOnce_data()
{
    QTest::addColumn<int>("segment");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("saves");
    QTest::newRow("daily") << 0 << "daily" << 1;
    // Weekly is the default and already chosen, so clicking it saves nothing and stores nothing.
    QTest::newRow("weekly: already chosen") << 1 << QString() << 0;
    QTest::newRow("monthly") << 2 << "monthly" << 1;
    QTest::newRow("never") << 3 << "never" << 1;
}

void TestUpdateSettingsView::eachNewFrequencySavesOnce()
{
    QFETCH(int, segment);
    QFETCH(QString, stored);
    QFETCH(int, saves);
    SheetRig rig;
    SaveCounter counter(rig.app().settings());
    UpdateSettingsView* sheet = rig.open();
    rig.clickSegment(sheet->frequencyPicker(), segment);
    QCOMPARE(counter.count, saves);
    // The segments follow the order of allCases, so the clicked index gives the expected
    // frequency.
    QCOMPARE(rig.app().settings().updateCheckFrequency(), allCases<UpdateCheckFrequency>().at(segment));
    QCOMPARE(sheet->frequencyPicker()->currentIndex(), segment);
    QCOMPARE(rig.storedFrequency(), stored);
}

void TestUpdateSettingsView::doneClosesAndKeepsTheChanges()
{
    SheetRig rig;
    // The QPointer becomes null once the sheet is deleted, which QTRY_VERIFY waits for after Done.
    QPointer<UpdateSettingsView> sheet = rig.open();
    rig.clickSegment(sheet->frequencyPicker(), 2);
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    QTRY_VERIFY(sheet.isNull());
    QCOMPARE(rig.app().settings().updateCheckFrequency(), UpdateCheckFrequency::monthly);
    QCOMPARE(rig.storedFrequency(), QStringLiteral("monthly"));
}

void TestUpdateSettingsView::screenshots()
{
    SheetRig rig;
    UpdateSettingsView* sheet = rig.open();
    saveScreenshot(sheet, QStringLiteral("update_settings_on"));
    // Clicking the switch turns the check off, so the second shot shows the sheet without its
    // frequency block.
    QTest::mouseClick(sheet->autoCheckSwitch(), Qt::LeftButton);
    saveScreenshot(sheet, QStringLiteral("update_settings_off"));
}

MURALIS_TEST_MAIN(TestUpdateSettingsView)

} // namespace tst_updatesettingsview

#include "tst_updatesettingsview.moc"
