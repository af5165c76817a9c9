// The application's icon and identity as the desktop sees them: the theme's icon
// once installed, the bundled picture before, and one id for the desktop entry.

#include "app/AppIcon.h"
#include "platform/AppIdentity.h"
#include "support/TestMain.h"

#include <QGuiApplication>

namespace tst_appicon {

using namespace muralis;

class TestAppIcon : public QObject {
    Q_OBJECT
private slots:
    void desktopEntryIsTheApplicationId()
    {
        QCOMPARE(QGuiApplication::desktopFileName(), AppIdentity::id());
        QCOMPARE(AppIdentity::id(), QStringLiteral("io.github.muralis.Muralis"));
    }

    // Not installed: the picture in the program, at the usual sizes.
    void withoutTheThemeIconTheBundledPicture()
    {
        QTemporaryDir empty;
        QIcon::setThemeSearchPaths({empty.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        const QIcon icon = appIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.name().isEmpty());
        QCOMPARE(icon.availableSizes().size(), bundledAppIcon().availableSizes().size());
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
        // The picture itself: opaque colour, not an empty square.
        const QImage image = icon.pixmap(QSize(32, 32)).toImage();
        QCOMPARE(image.size(), QSize(32, 32));
        QCOMPARE(qAlpha(image.pixel(16, 16)), 255);
    }

    // Installed: the theme's icon under the application id.
    void installedTheThemeIcon()
    {
        QTemporaryDir themes;
        const QDir hicolor(themes.filePath(QStringLiteral("hicolor")));
        QVERIFY(QDir().mkpath(hicolor.filePath(QStringLiteral("48x48/apps"))));
        QFile index(hicolor.filePath(QStringLiteral("index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                    "[48x48/apps]\nSize=48\nContext=Applications\nType=Threshold\n");
        index.close();
        QImage picture(48, 48, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(hicolor.filePath(QStringLiteral("48x48/apps/%1.png").arg(AppIdentity::id()))));
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));

        const QIcon icon = appIcon();
        QCOMPARE(icon.name(), AppIdentity::id());
        QCOMPARE(icon.pixmap(QSize(48, 48)).toImage().pixelColor(24, 24), QColor(Qt::red));
    }
};

MURALIS_TEST_MAIN(TestAppIcon)

} // namespace tst_appicon

#include "tst_appicon.moc"
