/*
 * Checks small library widgets on their own: which delete-dialog looks have white text on red,
 * that a filter chip calls its action on every tap without changing its selection, and that the
 * loading view fills its area and centres its card. initTestCase turns motion off and sets English
 * for every test.
 */
#include "support/TestMain.h"

#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "screens/library/DeleteDialogButton.h"
#include "screens/library/FilterChip.h"
#include "screens/library/LoadingView.h"

#include <QVBoxLayout>

namespace tst_librarycards {

using namespace muralis;

class TestLibraryCards : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void deleteDialogButtonTextIsWhiteOnlyOnTheRed_data();
    void deleteDialogButtonTextIsWhiteOnlyOnTheRed();
    void chipCallsItsActionOncePerTap_data();
    void chipCallsItsActionOncePerTap();
    void loadingCardStaysCentred();
};

void TestLibraryCards::initTestCase()
{
    Motion::setEnabled(false);
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

void TestLibraryCards::deleteDialogButtonTextIsWhiteOnlyOnTheRed_data()
{
    // kind picks the look: 0 is delete, 1 plain cancel and 2 frosted cancel.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("white");
    QTest::newRow("delete") << 0 << true;
    QTest::newRow("plain cancel") << 1 << false;
    QTest::newRow("frosted cancel") << 2 << false;
}

void TestLibraryCards::deleteDialogButtonTextIsWhiteOnlyOnTheRed()
{
    QFETCH(int, kind);
    QFETCH(bool, white);
    const DeleteDialogButton::Look look = kind == 0 ? DeleteDialogButton::deleteLook()
        : kind == 1                                 ? DeleteDialogButton::plainCancelLook()
                                                    : DeleteDialogButton::frostedCancelLook();
    DeleteDialogButton button(look, QStringLiteral("Delete"));
    QCOMPARE(button.size(), QSize(120, 44));
    // Only the delete look has white text and a fill with the same hue as the palette's red.
    QCOMPARE(button.look().text == QColor(Qt::white), white);
    QCOMPARE(button.look().fill.hue() == Palette::red().hue(), white);
}

void TestLibraryCards::chipCallsItsActionOncePerTap_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("selected") << true;
    QTest::newRow("not selected") << false;
}

void TestLibraryCards::chipCallsItsActionOncePerTap()
{
    QFETCH(bool, selected);
    int calls = 0;
    // The label is a key-like string, which the chip shows unchanged rather than translating.
    FilterChip chip(QStringLiteral("filter_all"), selected, ChipType::local, [&calls] { ++calls; });
    chip.show();
    QCOMPARE(chip.text(), QStringLiteral("filter_all")); // shown as given, not looked up
    QTest::mouseClick(&chip, Qt::LeftButton);
    QTest::mouseClick(&chip, Qt::LeftButton);
    QCOMPARE(calls, 2);
    // Tapping never flips isSelected, so the chip keeps the state it was built with in both rows.
    QCOMPARE(chip.isSelected(), selected); // the caller owns the selection
}

// The library's loading card takes all the room it is given and stands in its middle.
void TestLibraryCards::loadingCardStaysCentred()
{
    QWidget area;
    area.resize(1200, 800);
    // Zero margins mean the loading view's geometry must equal the whole area.
    auto* layout = new QVBoxLayout(&area);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new LoadingView;
    layout->addWidget(card);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QCOMPARE(card->geometry(), area.rect());
    const QPoint centre = card->card()->geometry().center();
    // The centre is allowed one pixel of rounding on each axis.
    QVERIFY(qAbs(centre.x() - area.rect().center().x()) <= 1);
    QVERIFY(qAbs(centre.y() - area.rect().center().y()) <= 1);
}

MURALIS_TEST_MAIN(TestLibraryCards)

} // namespace tst_librarycards

#include "tst_librarycards.moc"
