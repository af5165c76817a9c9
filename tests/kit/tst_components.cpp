/*
 * Qt Test cases for the kit's text-bearing components: a bordered button's centring in both layout
 * directions, a clamped label's line limit, ellipsis, font shrinking, tooltip and line-break
 * positions, and cutting text at a word or letter with elidedAtBoundary. QtTest runs initTestCase
 * once before the rest, and each _data function supplies rows to the test of the same name through
 * QFETCH. Expected values are measured with QFontMetrics on Palette fonts rather than fixed pixel
 * counts, so the checks follow the installed fonts.
 */
#include "support/TestMain.h"

#include "core/LocalizationManager.h"
#include "kit/BorderedButton.h"
#include "kit/ClampedLabel.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "kit/TextElision.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace tst_components {

using namespace muralis;

class TestComponents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void borderedButtonKeepsItsContentInsideInBothDirections_data();
    void borderedButtonKeepsItsContentInsideInBothDirections();
    void clampedLabelCutsAfterItsLines_data();
    void clampedLabelCutsAfterItsLines();
    void clampedLabelFollowsItsTextAndWidth();
    void clampedLabelEndsLinesOnlyWhereTheLanguageAllows_data();
    void clampedLabelEndsLinesOnlyWhereTheLanguageAllows();
    void textIsCutAtAWordOrALetter_data();
    void textIsCutAtAWordOrALetter();
};

void TestComponents::initTestCase()
{
    // Runs once before every test: motion is off and the language is English, so each test starts
    // from the same settings.
    Motion::setEnabled(false);
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

void TestComponents::borderedButtonKeepsItsContentInsideInBothDirections_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << QStringLiteral("Add files") << Qt::LeftToRight;
    // The same check with an Arabic title, so the symbol and title are laid out from the right.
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
    // Scans an 11-pixel band around the vertical middle, skipping two columns at each edge, for
    // the leftmost and rightmost dark pixel (grey below 128).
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
    // If nothing dark is found, first stays at the image width and last at -1, so this fails.
    QVERIFY(last > first);
    const int leftMargin = first;
    // Example: a 120-pixel face with content from column 20 to 99 gives margins 20 and 120 - 1 -
    // 99 = 20.
    const int rightMargin = image.width() - 1 - last;
    // Up to 4 pixels of difference are allowed between the two margins.
    QVERIFY2(std::abs(leftMargin - rightMargin) <= 4,
             qPrintable(QStringLiteral("margins %1 and %2").arg(leftMargin).arg(rightMargin)));
}

void TestComponents::clampedLabelCutsAfterItsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    // The phrase repeated 8 times; trimmed() drops the final space.
    const QString reason = QStringLiteral("A reason told at great length, ").repeated(8).trimmed();
    // An empty text shows no lines and is not cut.
    QTest::newRow("empty") << QString() << 0 << false;
    QTest::newRow("one short line") << QStringLiteral("Servers") << 1 << false;
    QTest::newRow("wraps within the limit") << QStringLiteral("Keep our servers fast and reliable") << 2 << false;
    QTest::newRow("longer than two lines") << reason << 2 << true;
    // Never broken inside: too wide even in the smallest font, it is cut on its line.
    QTest::newRow("one word wider than a line") << QString(200, u'x') << 1 << true;
    // The lines after the limit would fit beside the last one: it still says it goes on.
    QTest::newRow("line breaks past the limit") << QStringLiteral("One\u2028Two\u2028Three") << 2 << true;
}

void TestComponents::clampedLabelCutsAfterItsLines()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    constexpr int width = 200;
    // The last argument is 2, which matches the largest line count any row expects.
    ClampedLabel label(text, Palette::font(13), Palette::primaryLabel(), 2);
    const QStringList shown = label.shownLines(width);
    QCOMPARE(shown.size(), lines);
    QCOMPARE(label.isCut(width), cut);
    if (!shown.isEmpty())
        QCOMPARE(shown.last().endsWith(QChar(0x2026)), cut);
    for (const QString& line : shown)
        QVERIFY2(QFontMetrics(label.shownFont(width)).horizontalAdvance(line) <= width, qPrintable(line));
    // The height is at least one line, so an empty label still reserves one: max(1, 0) *
    // lineSpacing.
    QCOMPARE(label.heightForWidth(width), std::max(1, lines) * label.fontMetrics().lineSpacing());
}

// A new text or width lays the lines out again; the whole text is the tooltip only while it is cut.
void TestComponents::clampedLabelFollowsItsTextAndWidth()
{
    const QString longText = QStringLiteral("A description long enough to need more than two lines at this width");
    ClampedLabel label(QStringLiteral("Short"), Palette::font(13), Palette::secondaryLabel(), 2);
    label.resize(120, 60);
    label.show();
    // Once shown, shownLines() with no argument lays out at the widget's own width of 120.
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(label.shownLines(), QStringList{QStringLiteral("Short")});
    QVERIFY(label.toolTip().isEmpty());
    label.setText(longText);
    QCOMPARE(label.shownLines().size(), 2);
    // Cut to two lines, the whole text becomes the tooltip.
    QCOMPARE(label.toolTip(), longText);
    // At 2000 pixels the text fits on one line, and the tooltip is cleared.
    label.resize(2000, 60);
    QCOMPARE(label.shownLines(), QStringList{longText});
    QVERIFY(label.toolTip().isEmpty());
    label.resize(120, 60);
    // Narrowing again restores the tooltip without a new setText.
    QCOMPARE(label.toolTip(), longText);
    label.setText(QStringLiteral("Short"));
    QVERIFY(label.toolTip().isEmpty());
}

// A long compound ("Opschoonfrequentie") in a narrow column: whole in a smaller font,
// never split at an arbitrary letter; lines end between words, after a hyphen, or
// between two Chinese characters.
void TestComponents::clampedLabelEndsLinesOnlyWhereTheLanguageAllows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("widthInEms"); // the label's width, in the widths of the text's widest word
    QTest::addColumn<bool>("smallerFont");
    QTest::newRow("Dutch compound a little too wide") << QStringLiteral("Opschoonfrequentie") << 0.9 << true;
    QTest::newRow("Swedish compound a little too wide") << QStringLiteral("Rensningsintervall") << 0.9 << true;
    QTest::newRow("two words wrap between them") << QStringLiteral("Controlefrequentie van updates") << 1.0 << false;
    QTest::newRow("a hyphen lets the line end") << QStringLiteral("Cache-opschoonfrequentie") << 1.0 << false;
    QTest::newRow("Chinese wraps between characters") << QStringLiteral("缓存清理频率缓存清理频率") << 0.5 << false;
}

void TestComponents::clampedLabelEndsLinesOnlyWhereTheLanguageAllows()
{
    QFETCH(QString, text);
    QFETCH(qreal, widthInEms);
    QFETCH(bool, smallerFont);
    ClampedLabel label(text, Palette::font(14, QFont::Medium), Palette::primaryLabel(), 3);
    const QFontMetrics metrics(label.font());
    int widest = 0;
    // Words are split at spaces and hyphens; the widest one sets the unit. A row with 0.9 gives a
    // width 10% narrower than that word, so it cannot fit in the label's font.
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("[ -]")), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    const int width = int(widest * widthInEms);

    // With three lines available, none of these texts is cut.
    QVERIFY(!label.isCut(width));
    QCOMPARE(label.fitsAt(width), !smallerFont);
    // fitsAt false and a smaller pixel size in shownFont go together.
    QCOMPARE(label.shownFont(width).pixelSize() < label.font().pixelSize(), smallerFont);
    const QStringList lines = label.shownLines(width);
    const QList<int> starts = label.lineStarts(width);
    QCOMPARE(starts.size(), lines.size());
    // Joined lines, with spaces removed, equal the text: spaces at breaks may be dropped, but no
    // letter is lost or added.
    QCOMPARE(lines.join(QString()).remove(u' '), QString(text).remove(u' '));
    // Each line start after the first must be a line-break opportunity; on failure the message
    // shows the text with a bar at that start.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    for (int start : starts.mid(1)) {
        breaks.setPosition(start);
        QVERIFY2(breaks.isAtBoundary(), qPrintable(text.left(start) + u'|' + text.mid(start)));
    }
}

void TestComponents::textIsCutAtAWordOrALetter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("room");     // the text that must fit, with an ellipsis
    QTest::addColumn<QString>("expected"); // without the ellipsis
    QTest::newRow("fits whole") << "Wallpapers on this computer"
                                << "Wallpapers on this computer"
                                << "Wallpapers on this computer";
    QTest::newRow("English: after a word") << "Wallpapers on this computer"
                                           << "Wallpapers on this comp"
                                           << "Wallpapers on this";
    QTest::newRow("Spanish: after a word") << "Los fondos que te encantan"
                                           << "Los fondos que te encan"
                                           << "Los fondos que te";
    // Thai writes no spaces between its words: วอลเปเปอร์ ใน คอมพิวเตอร์ เครื่อง นี้.
    QTest::newRow("Thai: after a word, not inside one")
        << QString::fromUtf8("วอลเปเปอร์ในคอมพิวเตอร์เครื่องนี้") << QString::fromUtf8("วอลเปเปอร์ในคอมพิวเตอร์เค")
        << QString::fromUtf8("วอลเปเปอร์ในคอมพิวเตอร์");
    // A single word with no break inside it is cut after whole letters, here exactly at the room
    // given.
    QTest::newRow("one long word: after a whole letter") << "Hintergrundbildersammlung"
                                                         << "Hintergrund"
                                                         << "Hintergrund";
}

// Cut with an ellipsis where the language's line breaking allows a break, never in
// the middle of a word that has room before it (nor of a letter with its marks).
void TestComponents::textIsCutAtAWordOrALetter()
{
    QFETCH(QString, text);
    QFETCH(QString, room);
    QFETCH(QString, expected);
    const QFontMetricsF metrics(Palette::font(11));
    const QString ellipsis(QChar(0x2026));
    // The width is what the room plus an ellipsis takes, or the whole text when the room is the
    // whole text.
    const qreal width = metrics.horizontalAdvance(room == text ? text : room + ellipsis);
    const QString shown = elidedAtBoundary(text, metrics, width);
    // An ellipsis is expected only when the text does not fit whole.
    QCOMPARE(shown, expected == text ? text : expected + ellipsis);
    // Whatever is shown must fit the width.
    QVERIFY(metrics.horizontalAdvance(shown) <= width);
}

MURALIS_TEST_MAIN(TestComponents)

} // namespace tst_components

#include "tst_components.moc"
