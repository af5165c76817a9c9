// The main window on a small screen (1280 x 720 less its panels and title bar, as a
// 1920 x 1080 laptop at 150 % gives) and at its minimum size: every page's controls
// lie within the window, reached by scrolling where the page is taller. Each page is
// saved as a picture at the minimum size.

#include "support/TestMain.h"

#include "MainWindowRig.h"
#include "app/MainWindow.h"
#include "kit/Motion.h"

#include <QAbstractScrollArea>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace tst_smallscreen {

using namespace muralis;
using namespace muralis::test;

namespace {

// 720 less a top bar (32) and a title bar (37).
constexpr QSize kSmallScreenWindow{1280, 651};
// The largest minimum that still fits such a screen with room for a second panel.
constexpr QSize kMostMinimum{1024, 640};

// The widgets under `root` a person acts on: shown, taking the focus with Tab.
QList<QWidget*> controls(QWidget* root)
{
    QList<QWidget*> found;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(root) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->isWindow())
            found.append(widget);
    }
    return found;
}

QString describe(const QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") + widget->objectName()
        + QStringLiteral("\"");
}

// Whether a person reaches all of `widget` once every scroll area around it scrolled
// it into view: it lies inside the window and every viewport around it, but for a
// scrolling content taller than its viewport (a grid), which must fit its width.
bool reachable(QWidget* widget, QWidget* window, QString* shows)
{
    for (QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
            area->ensureWidgetVisible(widget, 0, 0);
    QCoreApplication::processEvents();
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    shown &= window->rect();
    int viewportHeight = window->height();
    for (QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
            const QWidget* viewport = area->viewport();
            shown &= QRect(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
            viewportHeight = std::min(viewportHeight, viewport->height());
        }
    }
    *shows = QStringLiteral("%1 x %2 of %3 x %4")
                 .arg(shown.width())
                 .arg(shown.height())
                 .arg(widget->width())
                 .arg(widget->height());
    const bool tallContent = widget->height() > viewportHeight && shown.height() == viewportHeight;
    return shown.width() == widget->width() && (shown.height() == widget->height() || tallContent);
}

} // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Motion::setEnabled(false); }

    void minimumFitsASmallScreen()
    {
        MainWindowRig program;
        MainWindow& window = program.open(MenuItem::wallpapers);
        QVERIFY2(
            window.minimumSize().width() <= kMostMinimum.width()
                && window.minimumSize().height() <= kMostMinimum.height(),
            qPrintable(QStringLiteral("%1 x %2").arg(window.minimumSize().width()).arg(window.minimumSize().height())));
        window.resize(400, 300);
        QCOMPARE(window.size(), window.minimumSize());

        // The sidebar's rows run past its bottom: its scroll bar says so, and goes
        // once the window is tall enough for them.
        auto* sidebar = window.findChild<QScrollArea*>(QStringLiteral("sidebarScroll"));
        QVERIFY(sidebar);
        QTRY_VERIFY(sidebar->verticalScrollBar()->isVisible());
        window.resize(MainWindow::DefaultWidth, MainWindow::DefaultHeight);
        QTRY_VERIFY(!sidebar->verticalScrollBar()->isVisible());
    }

    // The window starts at its default size where that fits the screen, else at what
    // fits, leaving room for its title bar, never below its minimum.
    void startSizeFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("start");
        const QSize minimum(ContentView::MinimumWidth, ContentView::MinimumHeight);
        const QSize standard(MainWindow::DefaultWidth, MainWindow::DefaultHeight);
        QTest::newRow("full HD") << QSize(1920, 1040) << standard;
        QTest::newRow("1366 x 768 laptop") << QSize(1366, 740) << QSize(1280, 740 - MainWindow::TitleBarAllowance);
        QTest::newRow("1280 x 720 less a top bar")
            << QSize(1280, 688) << QSize(1280, 688 - MainWindow::TitleBarAllowance);
        QTest::newRow("smaller than the minimum") << QSize(800, 560) << minimum;
    }
    void startSizeFitsTheScreen()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, start);
        QCOMPARE(MainWindow::startSize(available), start);
    }

    // A window made on this 1280 x 720 screen starts within it.
    void madeWindowFitsTheScreen()
    {
        MainWindowRig program;
        MainWindow window(program.app(), program.pageServices(), program.pages, false, MenuItem::wallpapers);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(available.size(), QSize(1280, 720));
        QCOMPARE(window.size(), MainWindow::startSize(available.size()));
    }

    void everyControlIsReachable_data()
    {
        QTest::addColumn<MenuItem>("page");
        QTest::addColumn<bool>("minimum"); // else the small screen's window
        for (MenuItem item : MenuItems::allCases()) {
            QTest::addRow("%s, small screen", qPrintable(MenuItems::rawValue(item))) << item << false;
            QTest::addRow("%s, minimum", qPrintable(MenuItems::rawValue(item))) << item << true;
        }
    }
    void everyControlIsReachable()
    {
        QFETCH(MenuItem, page);
        QFETCH(bool, minimum);
        MainWindowRig program;
        QVERIFY(program.stockLibrary());
        MainWindow& window = program.open(page);
        window.resize(minimum ? window.minimumSize() : kSmallScreenWindow);
        QVERIFY(program.pageReady(page));
        QCoreApplication::processEvents(); // the layouts settle
        QCOMPARE(window.size(), minimum ? window.minimumSize() : kSmallScreenWindow);
        if (minimum)
            QVERIFY(window.grab().save(
                QDir(outputFolder())
                    .filePath(QStringLiteral("small-screen-") + MenuItems::rawValue(page) + QStringLiteral(".png"))));

        const QList<QWidget*> found = controls(&window);
        QVERIFY(found.size() > 3);
        QStringList unreachable;
        for (QWidget* control : found) {
            QString shows;
            if (!reachable(control, &window, &shows))
                unreachable << describe(control) + QStringLiteral(" shows ") + shows;
        }
        QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(u'\n')));
    }
};

MURALIS_TEST_MAIN_ON_SCREEN(TestSmallScreen, 1280, 720)

} // namespace tst_smallscreen

#include "tst_smallscreen.moc"
