/*
 * Checks the browse screen's status cards and photographer credit as plain widgets, with no
 * services behind them: the empty state's two loading texts, the error card's message and its
 * retry callback, that either card fills the area its layout gives it and centres its inner panel,
 * and that a name from the catalogue keeps every character on a button and binds no key. The
 * expected texts are English strings, so the language is set once before any test builds a view.
 */
#include "support/TestMain.h"

#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "screens/browse/EmptyStateView.h"
#include "screens/browse/ErrorView.h"
#include "screens/browse/PhotographerCredit.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tst_browsecards {

using namespace muralis;

class TestBrowseCards : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyStateShowsTheLoadingTexts();
    void errorShowsMessageAndRetries();
    void statusCardsStayCentred_data();
    void statusCardsStayCentred();
    void photographerNameShowsAsGiven_data();
    void photographerNameShowsAsGiven();
};

void TestBrowseCards::initTestCase()
{
    // Turned off for the whole run, so widgets reach their end state at once instead of moving
    // there.
    Motion::setEnabled(false);
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

void TestBrowseCards::emptyStateShowsTheLoadingTexts()
{
    EmptyStateView view;
    QStringList texts;
    // The comparison is of an ordered list, so it fails if the view gains a third label or shows
    // the two texts in the other order.
    for (QLabel* label : view.findChildren<QLabel*>())
        texts << label->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("Loading wallpapers..."), QStringLiteral("Loading, please wait...")}));
}

void TestBrowseCards::errorShowsMessageAndRetries()
{
    int retries = 0;
    // A two-line message of unequal line lengths, so the checks cover a newline kept as plain text
    // and lines centred against each other.
    const QString message = QStringLiteral("First line\nA longer second line");
    // The callback only counts calls; one click must raise the count to exactly 1.
    ErrorView view(message, [&retries] { ++retries; });
    view.show();
    auto* label = view.findChild<QLabel*>();
    QVERIFY(label);
    QCOMPARE(label->text(), message);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->alignment() & Qt::AlignHCenter);
    QCOMPARE(view.retryButton()->text(), QStringLiteral("Retry"));
    QTest::mouseClick(view.retryButton(), Qt::LeftButton, {}, view.retryButton()->rect().center());
    QCOMPARE(retries, 1);
}

void TestBrowseCards::statusCardsStayCentred_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("error") << 1;
    QTest::newRow("empty") << 2;
}

void TestBrowseCards::statusCardsStayCentred()
{
    QFETCH(int, kind);
    QWidget area;
    area.resize(1200, 800);
    auto* layout = new QVBoxLayout(&area);
    // Zero margins, so the card's geometry can be compared with the whole area's rectangle
    // exactly.
    layout->setContentsMargins(0, 0, 0, 0);
    // Both kinds go through their StatusCard base, so one set of checks, including card(), serves
    // both rows.
    StatusCard* card = kind == 1 ? static_cast<StatusCard*>(new ErrorView(QStringLiteral("Failed"), [] {}))
                                 : static_cast<StatusCard*>(new EmptyStateView);
    layout->addWidget(card);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // It takes all the room it is given and stands in its middle.
    QCOMPARE(card->geometry(), area.rect());
    // The 1-pixel tolerance absorbs integer halving: the 1200x800 area's centre is (599, 399), and
    // an odd-sized panel cannot sit exactly on it.
    const QPoint centre = card->card()->geometry().center();
    QVERIFY(qAbs(centre.x() - area.rect().center().x()) <= 1);
    QVERIFY(qAbs(centre.y() - area.rect().center().y()) <= 1);
}

void TestBrowseCards::photographerNameShowsAsGiven_data()
{
    // The ampersand rows are the names a button would otherwise take as mnemonic markers.
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Ana Souza";
    QTest::newRow("ampersand between words") << "Tom & Jerry";
    QTest::newRow("ampersand inside a word") << "Smith&Wesson";
    QTest::newRow("doubled ampersand") << "Rock&&Roll";
    QTest::newRow("trailing ampersand") << "Studio&";
}

// A button draws "&x" as an underlined x and takes Alt+x as its shortcut; a name
// from the catalogue must show every character and take no key.
void TestBrowseCards::photographerNameShowsAsGiven()
{
    QFETCH(QString, name);
    PhotographerCredit credit(name, QStringLiteral("https://www.pexels.com/@someone"), {});
    auto* button = credit.findChild<QPushButton*>(QStringLiteral("photographerName"));
    QVERIFY(button);
    // What the style shows: "&&" as one "&", any other "&" hidden.
    QString shown;
    const QString text = button->text();
    // Replays the drawing of a button label: an '&' is skipped and the character after it kept, so
    // the credit must store "Tom & Jerry" as "Tom && Jerry" for this loop to give back the name.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The increment steps past the '&'; if that was the last character the loop ends and adds
        // nothing, so a lone trailing '&' would vanish from the shown text.
        if (text.at(i) == QLatin1Char('&') && ++i >= text.size())
            break;
        shown += text.at(i);
    }
    QCOMPARE(shown, name);
    // mnemonic() returns the key an unescaped "&x" would bind; it must be empty so Alt with a
    // letter of the name does nothing.
    QVERIFY(QKeySequence::mnemonic(text).isEmpty());
}

MURALIS_TEST_MAIN(TestBrowseCards)

} // namespace tst_browsecards

#include "tst_browsecards.moc"
