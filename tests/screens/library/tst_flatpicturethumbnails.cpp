#include "support/TestMain.h"

#include "catalog/ImageFetch.h"
#include "catalog/LibraryStore.h"
#include "screens/library/LibraryThumbnails.h"

#include <QImageReader>
#include <QTemporaryDir>

namespace tst_flatpicturethumbnails {

using namespace muralis;

// A picture of one flat colour shows that colour in every thumbnail made of it,
// however the file stores it: a PNG of one colour is often written with a palette of
// a single entry at one bit a pixel, which Qt's scaling turns into black and white dots.
class TestFlatPictureThumbnails : public QObject {
    Q_OBJECT
private slots:
    void thumbnailsShowTheColour_data();
    void thumbnailsShowTheColour();
};

namespace {

const QColor kGreen(0, 128, 0);

// A 1080 x 1920 portrait of `kGreen`, stored as `format` says.
QImage flatPicture(QImage::Format format)
{
    QImage image(1080, 1920, format);
    if (format == QImage::Format_Mono || format == QImage::Format_Indexed8) {
        image.setColorTable({kGreen.rgb(), kGreen.rgb()});
        image.fill(0);
    } else {
        image.fill(kGreen);
    }
    return image;
}

// Every pixel of a grid over `image` is the colour.
QString offColour(const QImage& image)
{
    if (image.isNull())
        return QStringLiteral("no picture");
    for (int y = 0; y < image.height(); y += std::max(1, image.height() / 16))
        for (int x = 0; x < image.width(); x += std::max(1, image.width() / 16)) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - kGreen.red()) > 6 || std::abs(pixel.green() - kGreen.green()) > 6
                || std::abs(pixel.blue() - kGreen.blue()) > 6)
                return QStringLiteral("%1 at %2,%3").arg(pixel.name()).arg(x).arg(y);
        }
    return {};
}

} // namespace

void TestFlatPictureThumbnails::thumbnailsShowTheColour_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("one bit, palette of one colour") << QImage::Format_Mono;
    QTest::newRow("eight bit palette") << QImage::Format_Indexed8;
    QTest::newRow("full colour") << QImage::Format_RGB32;
}

void TestFlatPictureThumbnails::thumbnailsShowTheColour()
{
    QFETCH(QImage::Format, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("green.png"));
    QVERIFY(flatPicture(format).save(path, "PNG"));
    QImageReader stored(path);
    QCOMPARE(stored.imageFormat(), format);

    // The local page's card and the downloads sheet's picture.
    QCOMPARE(offColour(LibraryThumbnails::decodeFilling(path, QSize(240, 160))), QString());
    QCOMPARE(offColour(LibraryThumbnails::decodeFitting(path, QSize(300, 300))), QString());
    // The download's thumbnail file.
    const QString thumbnail = dir.filePath(QStringLiteral("thumb.jpg"));
    QCOMPARE(LibraryStore::generateThumbnail(path, thumbnail), std::optional(thumbnail));
    QCOMPARE(offColour(QImage(thumbnail)), QString());
    // A picture from the network, decoded no larger than a card needs.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(offColour(ImageFetch::decode(file.readAll(), 400)), QString());
}

MURALIS_TEST_MAIN(TestFlatPictureThumbnails)

} // namespace tst_flatpicturethumbnails

#include "tst_flatpicturethumbnails.moc"
