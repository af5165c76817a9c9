/*
 * Renders a download menu row into an image and checks it by pixel colour. Once the row is marked
 * downloaded, its green check mark must lie wholly past the size text in the layout direction:
 * right of it left to right, left of it right to left. In Arabic the size label must still read
 * width first, drawing the same as the label wrapped in direction marks and unlike the swapped
 * size.
 */
#include "screens/browse/DownloadMenuRow.h"
#include "support/TestMain.h"

#include <QImage>
#include <QScopeGuard>
#include <QTest>

namespace tst_downloadmenurow {

using namespace muralis;

// A size already downloaded carries a check mark at the row's end, clear of its text,
// in either direction.
class TestDownloadMenuRow : public QObject {
    Q_OBJECT
private slots:
    void checkMarkSitsAtTheEndClearOfTheText_data();
    void checkMarkSitsAtTheEndClearOfTheText();
    void sizeReadsWidthFirstInArabic();
};

namespace {
// A pixel counts as check mark when green exceeds red by more than 60 and blue by more than 30;
// softened edges that miss this stay out of the mark's extent.
bool isGreen(QRgb pixel)
{
    return qGreen(pixel) > qRed(pixel) + 60 && qGreen(pixel) > qBlue(pixel) + 30;
}
} // namespace

void TestDownloadMenuRow::checkMarkSitsAtTheEndClearOfTheText_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

void TestDownloadMenuRow::checkMarkSitsAtTheEndClearOfTheText()
{
    QFETCH(Qt::LayoutDirection, direction);
    DownloadMenuRow row(QStringLiteral("1620×2880"), QStringLiteral("large2x"));
    row.setLayoutDirection(direction);
    row.setDownloaded(true);
    row.resize(row.sizeHint());
    const QImage image = row.grab().toImage();
    // The top-left pixel is taken as the background; text is any pixel that is not green and is
    // more than 60 grey levels darker than it.
    const QRgb background = image.pixel(0, 0);

    // Start values are inverted (left at the width, right at -1), so the first hit sets both ends
    // and a right end still at -1 means nothing of that kind was drawn.
    int greenLeft = image.width(), greenRight = -1, textLeft = image.width(), textRight = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (isGreen(pixel)) {
                greenLeft = std::min(greenLeft, x);
                greenRight = std::max(greenRight, x);
            } else if (qGray(pixel) < qGray(background) - 60) {
                textLeft = std::min(textLeft, x);
                textRight = std::max(textRight, x);
            }
        }
    }
    // Both must be found, or the order checks below would compare the start values.
    QVERIFY(greenRight >= 0 && textRight >= 0);
    if (direction == Qt::LeftToRight)
        QVERIFY2(textRight < greenLeft,
                 qPrintable(QStringLiteral("text ends at %1, mark starts at %2").arg(textRight).arg(greenLeft)));
    else
        QVERIFY2(greenRight < textLeft,
                 qPrintable(QStringLiteral("mark ends at %1, text starts at %2").arg(greenRight).arg(textLeft)));
}

void TestDownloadMenuRow::sizeReadsWidthFirstInArabic()
{
    LocalizationManager& localization = LocalizationManager::shared();
    localization.setLanguage(SupportedLanguage::arabic);
    // The language is shared by the whole run, so it goes back to English however this test ends.
    const auto restore = qScopeGuard([&] { localization.setLanguage(SupportedLanguage::english); });
    const auto shown = [](const QString& label) {
        DownloadMenuRow row(label, QStringLiteral("large2x"));
        row.setLayoutDirection(Qt::RightToLeft);
        // A fixed width of 200, so images of different labels have one size and compare pixel for
        // pixel.
        row.resize(200, row.sizeHint().height());
        return row.grab().toImage();
    };
    // Drawn as the same size between left-to-right marks, which keep it in order.
    const QChar mark(0x200E);
    QCOMPARE(shown(QStringLiteral("3840×2160")), shown(mark + QStringLiteral("3840×2160") + mark));
    // The swapped size must draw differently, so the equality above cannot come from any two
    // labels drawing alike.
    QVERIFY(shown(QStringLiteral("3840×2160")) != shown(QStringLiteral("2160×3840")));
}

MURALIS_TEST_MAIN(TestDownloadMenuRow)

} // namespace tst_downloadmenurow

#include "tst_downloadmenurow.moc"
