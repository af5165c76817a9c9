#include "support/TestMain.h"

#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>

namespace tst_paintcaches {

using namespace muralis;

// The painted images that are cached for reuse: a hover animation must go through a
// few of them, and running it again must reuse them, however its frames fall.
class TestPaintCaches : public QObject {
    Q_OBJECT
private slots:
    void animatedShadowReusesAFewImages_data();
    void animatedShadowReusesAFewImages();
    void shadowColourStepsStayClose();
    void scaledSymbolReusesAFewRenders();
};

namespace {
// One frame of a hover animation at `h` (0 to 1): the shadow's colour, blur and offset.
struct ShadowFrame {
    QColor color;
    qreal blur;
    QPointF offset;
};
using ShadowAnimation = ShadowFrame (*)(qreal h);

ShadowFrame gridCard(qreal h)
{
    return {Palette::mix(QColor(0, 0, 0, 20), QColor(0, 0, 0, 38), h), 6 + 2 * h, {0, 2 + 2 * h}};
}

ShadowFrame sidebarRow(qreal h)
{
    // From a faint black to the page's colour: every channel moves.
    return {
        Palette::mix(QColor(0, 0, 0, 20), Palette::withOpacity(Palette::pink(), 0.3), h), 8 + 8 * h, {0, 4 + 4 * h}};
}

int sweep(ShadowAnimation animation, int frames, qreal dpr)
{
    QImage canvas(int(400 * dpr), int(300 * dpr), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const int before = Painting::shadowRenderCount();
    // In and out again, as the pointer enters and leaves.
    for (int i = 0; i <= 2 * frames; ++i) {
        const qreal h = i <= frames ? qreal(i) / frames : qreal(2 * frames - i) / frames;
        const ShadowFrame frame = animation(h);
        Painting::paintShadow(painter, QRectF(40.25, 30.5, 220.4, 160), 12, frame.color, frame.blur, frame.offset);
    }
    return Painting::shadowRenderCount() - before;
}
} // namespace

void TestPaintCaches::animatedShadowReusesAFewImages_data()
{
    QTest::addColumn<void*>("animation");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<int>("atMost");
    QTest::newRow("grid card") << reinterpret_cast<void*>(&gridCard) << 1.0 << 6;
    QTest::newRow("grid card, 2x") << reinterpret_cast<void*>(&gridCard) << 2.0 << 10;
    QTest::newRow("sidebar row, colour change") << reinterpret_cast<void*>(&sidebarRow) << 1.0 << 40;
}

void TestPaintCaches::animatedShadowReusesAFewImages()
{
    QFETCH(void*, animation);
    QFETCH(qreal, dpr);
    QFETCH(int, atMost);
    const auto run = reinterpret_cast<ShadowAnimation>(animation);
    QPixmapCache::clear();
    // Finely sampled, the animation meets every image it can ever need.
    const int all = sweep(run, 2000, dpr);
    QVERIFY2(all >= 2, "the shadow does change along the animation");
    QVERIFY2(all <= atMost, qPrintable(QString::number(all)));
    // At the frame rates of a real animation the frames fall elsewhere; the images are the same.
    QCOMPARE(sweep(run, 15, dpr), 0);
    QCOMPARE(sweep(run, 37, dpr), 0);
    QCOMPARE(sweep(run, 143, dpr), 0);
}

void TestPaintCaches::shadowColourStepsStayClose()
{
    for (const QColor& color : {QColor(0, 0, 0, 20), QColor(0, 0, 0, 255), Palette::withOpacity(Palette::orange(), 0.3),
                                Palette::withOpacity(Palette::accent(), 0.4), QColor(255, 255, 255, 1)}) {
        const Painting::ShadowTint tint = Painting::shadowTint(color);
        const QString name = color.name(QColor::HexArgb);
        // The alpha comes out exactly; the image's own is at or above it.
        QVERIFY2(tint.opacity > 0 && tint.opacity <= 1, qPrintable(name));
        QCOMPARE(qRound(tint.image.alpha() * tint.opacity), color.alpha());
        for (auto channel : {&QColor::red, &QColor::green, &QColor::blue})
            QVERIFY2(std::abs((tint.image.*channel)() - (color.*channel)()) <= 8, qPrintable(name));
    }
    QCOMPARE(Painting::shadowTint(QColor(0, 0, 0, 0)).opacity, 0.0);

    // A shadow drawn through the cache is as dark as its colour says.
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    for (int alpha : {20, 38, 90}) {
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        Painting::paintShadow(painter, QRectF(50, 50, 100, 100), 10, QColor(0, 0, 0, alpha), 8, {0, 0});
        painter.end();
        QCOMPARE(canvas.pixelColor(100, 100).alpha(), 0); // never under the shape itself
        const int edge = canvas.pixelColor(100, 47).alpha();
        QVERIFY2(edge > alpha / 3 && edge <= alpha, qPrintable(QString::number(edge)));
    }
}

void TestPaintCaches::scaledSymbolReusesAFewRenders()
{
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    auto animate = [&canvas](int frames) {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        const int before = SymbolIcon::renderCount();
        // A card growing to 1.05 under the pointer, and back.
        for (int i = 0; i <= 2 * frames; ++i) {
            const qreal h = i <= frames ? qreal(i) / frames : qreal(2 * frames - i) / frames;
            const qreal scale = 1.0 + 0.05 * h;
            painter.save();
            painter.translate(100, 100);
            painter.scale(scale, scale);
            painter.translate(-100, -100);
            SymbolIcon::paint(painter, QRectF(60, 60, 80, 80), QStringLiteral("photo.fill"), 40, Qt::black);
            painter.restore();
        }
        return SymbolIcon::renderCount() - before;
    };
    // 40 pixels grown by 5 % pass through 40, 41 and 42 device pixels.
    QCOMPARE(animate(60), 3);
    QCOMPARE(animate(23), 0);
    // The symbol is still drawn, in its colour.
    int dark = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            dark += qGray(canvas.pixel(x, y)) < 64 ? 1 : 0;
    QVERIFY(dark > 200);
}

MURALIS_TEST_MAIN(TestPaintCaches)

} // namespace tst_paintcaches

#include "tst_paintcaches.moc"
