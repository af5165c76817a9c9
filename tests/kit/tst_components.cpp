#include "support/TestMain.h"

#include "core/LocalizationManager.h"
#include "kit/BorderedButton.h"
#include "kit/ClampedLabel.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "screens/browse/EmptyStateView.h"
#include "screens/browse/ErrorView.h"
#include "screens/browse/PhotographerCredit.h"
#include "screens/library/DeleteDialogButton.h"
#include "screens/library/FilterChip.h"
#include "screens/library/LoadingView.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace muralis;

class TestComponents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void borderedButtonKeepsItsContentInsideInBothDirections_data();
    void borderedButtonKeepsItsContentInsideInBothDirections();
    void deleteDialogButtonTextIsWhiteOnlyOnTheRed_data();
    void deleteDialogButtonTextIsWhiteOnlyOnTheRed();
    void chipCallsItsActionOncePerTap_data();
    void chipCallsItsActionOncePerTap();
    void emptyStateShowsTheLoadingTexts();
    void errorShowsMessageAndRetries();
    void statusCardsStayCentred_data();
    void statusCardsStayCentred();
    void photographerNameShowsAsGiven_data();
    void photographerNameShowsAsGiven();
    void clampedLabelCutsAfterItsLines_data();
    void clampedLabelCutsAfterItsLines();
    void clampedLabelFollowsItsTextAndWidth();
};

void TestComponents::initTestCase()
{
    Motion::setEnabled(false);
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

void TestComponents::deleteDialogButtonTextIsWhiteOnlyOnTheRed_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("white");
    QTest::newRow("delete") << 0 << true;
    QTest::newRow("plain cancel") << 1 << false;
    QTest::newRow("frosted cancel") << 2 << false;
}

void TestComponents::deleteDialogButtonTextIsWhiteOnlyOnTheRed()
{
    QFETCH(int, kind);
    QFETCH(bool, white);
    const DeleteDialogButton::Look look = kind == 0 ? DeleteDialogButton::deleteLook()
        : kind == 1                                 ? DeleteDialogButton::plainCancelLook()
                                                    : DeleteDialogButton::frostedCancelLook();
    DeleteDialogButton button(look, QStringLiteral("Delete"));
    QCOMPARE(button.size(), QSize(120, 44));
    QCOMPARE(button.look().text == QColor(Qt::white), white);
    QCOMPARE(button.look().fill == Palette::red(), white);
}

void TestComponents::chipCallsItsActionOncePerTap_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("selected") << true;
    QTest::newRow("not selected") << false;
}

void TestComponents::chipCallsItsActionOncePerTap()
{
    QFETCH(bool, selected);
    int calls = 0;
    FilterChip chip(QStringLiteral("filter_all"), selected, ChipType::local, [&calls] { ++calls; });
    chip.show();
    QCOMPARE(chip.text(), QStringLiteral("filter_all")); // shown as given, not looked up
    QTest::mouseClick(&chip, Qt::LeftButton);
    QTest::mouseClick(&chip, Qt::LeftButton);
    QCOMPARE(calls, 2);
    QCOMPARE(chip.isSelected(), selected); // the caller owns the selection
}

void TestComponents::emptyStateShowsTheLoadingTexts()
{
    EmptyStateView view;
    QStringList texts;
    for (QLabel* label : view.findChildren<QLabel*>())
        texts << label->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("Loading wallpapers..."), QStringLiteral("Loading, please wait...")}));
}

void TestComponents::errorShowsMessageAndRetries()
{
    int retries = 0;
    const QString message = QStringLiteral("First line\nA longer second line");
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

void TestComponents::statusCardsStayCentred_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("loading") << 0;
    QTest::newRow("error") << 1;
    QTest::newRow("empty") << 2;
}

void TestComponents::statusCardsStayCentred()
{
    QFETCH(int, kind);
    QWidget area;
    area.resize(1200, 800);
    auto* layout = new QVBoxLayout(&area);
    layout->setContentsMargins(0, 0, 0, 0);
    StatusCard* card = kind == 0 ? static_cast<StatusCard*>(new LoadingView)
        : kind == 1              ? static_cast<StatusCard*>(new ErrorView(QStringLiteral("Failed"), [] {}))
                                 : static_cast<StatusCard*>(new EmptyStateView);
    layout->addWidget(card);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // It takes all the room it is given and stands in its middle.
    QCOMPARE(card->geometry(), area.rect());
    const QPoint centre = card->card()->geometry().center();
    QVERIFY(qAbs(centre.x() - area.rect().center().x()) <= 1);
    QVERIFY(qAbs(centre.y() - area.rect().center().y()) <= 1);
}

void TestComponents::photographerNameShowsAsGiven_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Ana Souza";
    QTest::newRow("ampersand between words") << "Tom & Jerry";
    QTest::newRow("ampersand inside a word") << "Smith&Wesson";
    QTest::newRow("doubled ampersand") << "Rock&&Roll";
    QTest::newRow("trailing ampersand") << "Studio&";
}

// A button draws "&x" as an underlined x and takes Alt+x as its shortcut; a name
// from the catalogue must show every character and take no key.
void TestComponents::photographerNameShowsAsGiven()
{
    QFETCH(QString, name);
    PhotographerCredit credit(name, QStringLiteral("https://www.pexels.com/@someone"), {});
    auto* button = credit.findChild<QPushButton*>(QStringLiteral("photographerName"));
    QVERIFY(button);
    // What the style shows: "&&" as one "&", any other "&" hidden.
    QString shown;
    const QString text = button->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && ++i >= text.size())
            break;
        shown += text.at(i);
    }
    QCOMPARE(shown, name);
    QVERIFY(QKeySequence::mnemonic(text).isEmpty());
}

void TestComponents::clampedLabelCutsAfterItsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    const QString reason = QStringLiteral("A reason told at great length, ").repeated(8).trimmed();
    QTest::newRow("empty") << QString() << 0 << false;
    QTest::newRow("one short line") << QStringLiteral("Servers") << 1 << false;
    QTest::newRow("wraps within the limit") << QStringLiteral("Keep our servers fast and reliable") << 2 << false;
    QTest::newRow("longer than two lines") << reason << 2 << true;
    QTest::newRow("one word wider than a line") << QString(200, u'x') << 2 << true;
    // The lines after the limit would fit beside the last one: it still says it goes on.
    QTest::newRow("line breaks past the limit") << QStringLiteral("One\u2028Two\u2028Three") << 2 << true;
}

void TestComponents::clampedLabelCutsAfterItsLines()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    constexpr int width = 200;
    ClampedLabel label(text, Palette::font(13), Palette::primaryLabel(), 2);
    const QStringList shown = label.shownLines(width);
    QCOMPARE(shown.size(), lines);
    QCOMPARE(label.isCut(width), cut);
    if (!shown.isEmpty())
        QCOMPARE(shown.last().endsWith(QChar(0x2026)), cut);
    for (const QString& line : shown)
        QVERIFY2(label.fontMetrics().horizontalAdvance(line) <= width, qPrintable(line));
    QCOMPARE(label.heightForWidth(width), std::max(1, lines) * label.fontMetrics().lineSpacing());
}

// A new text or width lays the lines out again; the whole text is the tooltip only while it is cut.
void TestComponents::clampedLabelFollowsItsTextAndWidth()
{
    const QString longText = QStringLiteral("A description long enough to need more than two lines at this width");
    ClampedLabel label(QStringLiteral("Short"), Palette::font(13), Palette::secondaryLabel(), 2);
    label.resize(120, 60);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(label.shownLines(), QStringList{QStringLiteral("Short")});
    QVERIFY(label.toolTip().isEmpty());
    label.setText(longText);
    QCOMPARE(label.shownLines().size(), 2);
    QCOMPARE(label.toolTip(), longText);
    label.resize(2000, 60);
    QCOMPARE(label.shownLines(), QStringList{longText});
    QVERIFY(label.toolTip().isEmpty());
    label.resize(120, 60);
    QCOMPARE(label.toolTip(), longText);
    label.setText(QStringLiteral("Short"));
    QVERIFY(label.toolTip().isEmpty());
}

void TestComponents::borderedButtonKeepsItsContentInsideInBothDirections_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << QStringLiteral("Add files") << Qt::LeftToRight;
    QTest::newRow("Arabic, right to left") << QStringLiteral("إضافة ملفات") << Qt::RightToLeft;
}

// The symbol and the title stay centred on the face, with the same margin on both sides.
void TestComponents::borderedButtonKeepsItsContentInsideInBothDirections()
{
    QFETCH(QString, title);
    QFETCH(Qt::LayoutDirection, direction);
    BorderedButton button(title, BorderedButton::Prominence::standard, BorderedButton::ControlSize::regular);
    button.setSymbol(QStringLiteral("plus.circle"));
    button.setLayoutDirection(direction);
    button.resize(button.sizeHint());
    const QImage image = button.grab().toImage();
    const int middle = image.height() / 2;
    int first = image.width();
    int last = -1;
    for (int x = 2; x < image.width() - 2; ++x) {
        for (int y = middle - 5; y <= middle + 5; ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    QVERIFY(last > first);
    const int leftMargin = first;
    const int rightMargin = image.width() - 1 - last;
    QVERIFY2(std::abs(leftMargin - rightMargin) <= 4,
             qPrintable(QStringLiteral("margins %1 and %2").arg(leftMargin).arg(rightMargin)));
}

MURALIS_TEST_MAIN(TestComponents)
#include "tst_components.moc"
