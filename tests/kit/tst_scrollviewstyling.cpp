#include "app/SidebarView.h"
#include "kit/ScrollViewStyling.h"
#include "support/TestMain.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tst_scrollviewstyling {

using namespace muralis;

namespace {

bool isStyled(const QAbstractScrollArea* area)
{
    return area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
        && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
        && !area->verticalScrollBar()->styleSheet().isEmpty();
}

// A window whose content is itself a scroll area holding a panel with a list and
// a scroll area that holds another one.
struct Window {
    QScrollArea content;
    QWidget* panel = new QWidget;
    QListWidget* list = new QListWidget(panel);
    QScrollArea* outer = new QScrollArea(panel);
    QScrollArea* inner = new QScrollArea;
    QScrollArea* deep = new QScrollArea(panel); // below a plain widget, two levels down

    Window()
    {
        auto* layout = new QVBoxLayout(panel);
        layout->addWidget(list);
        layout->addWidget(outer);
        auto* wrapper = new QWidget(panel);
        auto* wrapperLayout = new QVBoxLayout(wrapper);
        deep->setParent(wrapper);
        wrapperLayout->addWidget(deep);
        layout->addWidget(wrapper);
        outer->setWidget(inner);
        content.setWidget(panel);
        content.setWidgetResizable(true);
    }
};

} // namespace

class TestScrollViewStyling : public QObject {
    Q_OBJECT
private slots:
    void stylesEveryScrollAreaBelowButNotInside();
    void stylesTheActiveWindowOnly();
    void leavesAreasWhoseBarIsOffAlone();
    void clearScrollAreaShowsTheWindowBehind();
};

void TestScrollViewStyling::stylesEveryScrollAreaBelowButNotInside()
{
    QWidget top;
    auto* layout = new QVBoxLayout(&top);
    Window window;
    layout->addWidget(&window.content);
    window.content.setParent(&top);

    styleScrollViewsRecursively(&top);
    QVERIFY(isStyled(&window.content));
    // What lies inside a styled area keeps its own settings.
    QVERIFY(!isStyled(window.list));
    QVERIFY(!isStyled(window.outer));
    QVERIFY(!isStyled(window.inner));

    // The view handed in is never styled itself; the walk goes through plain widgets.
    styleScrollViewsRecursively(window.panel);
    QVERIFY(isStyled(window.list));
    QVERIFY(isStyled(window.outer));
    QVERIFY(isStyled(window.deep));
    QVERIFY(!isStyled(window.inner));

    // Running it again changes nothing.
    const QString sheet = window.list->verticalScrollBar()->styleSheet();
    styleScrollViewsRecursively(window.panel);
    QCOMPARE(window.list->verticalScrollBar()->styleSheet(), sheet);
    styleScrollViewsRecursively(nullptr);
}

void TestScrollViewStyling::stylesTheActiveWindowOnly()
{
    QWidget first;
    auto* firstList = new QListWidget(&first);
    QWidget second;
    auto* secondList = new QListWidget(&second);

    styleKeyWindowScrollViews(); // nothing is shown: nothing changes
    QVERIFY(!isStyled(firstList));

    first.show();
    second.show();
    second.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&second));
    styleKeyWindowScrollViews();
    QVERIFY(isStyled(secondList));
    QVERIFY(!isStyled(firstList));
}

// The sidebar shows a scroll bar only when its rows do not fit: where they fit,
// styling the window gives it none, and its rows keep the panel's whole width.
void TestScrollViewStyling::leavesAreasWhoseBarIsOffAlone()
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* sidebar = new SidebarView(MenuItem::wallpapers, &window);
    layout->addWidget(sidebar);
    auto* list = new QListWidget(&window);
    layout->addWidget(list);
    window.resize(700, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* area = sidebar->findChild<QScrollArea*>(QStringLiteral("sidebarScroll"));
    QVERIFY(area);
    const int viewportWidth = area->viewport()->width();
    QCOMPARE(viewportWidth, area->width());

    styleScrollViewsRecursively(&window);
    QCoreApplication::processEvents();
    QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(area->verticalScrollBar()->styleSheet().isEmpty());
    QCOMPARE(area->viewport()->width(), viewportWidth);
    QVERIFY(isStyled(list));
}

// A page's scroll area: styled at once, no frame, its content as wide as it is,
// and the window's colour through the area, its viewport and a clear content.
void TestScrollViewStyling::clearScrollAreaShowsTheWindowBehind()
{
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::red);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QScrollArea* area = makeClearScrollArea(QStringLiteral("pageScroll"), &window);
    layout->addWidget(area);
    QPalette own = area->palette(); // what the area would paint, were it not clear
    own.setColor(QPalette::Window, Qt::blue);
    own.setColor(QPalette::Base, Qt::blue);
    area->setPalette(own);
    auto* content = new QWidget;
    content->setMinimumHeight(2000);
    area->setWidget(content);
    content->setAutoFillBackground(false);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(area->objectName(), QStringLiteral("pageScroll"));
    QCOMPARE(area->parentWidget(), &window);
    QVERIFY(isStyled(area));
    QCOMPARE(area->frameShape(), QFrame::NoFrame);
    QCOMPARE(content->width(), area->viewport()->width());
    const QImage shot = window.grab().toImage();
    QCOMPARE(shot.pixelColor(area->viewport()->geometry().center()), QColor(Qt::red));
}

MURALIS_TEST_MAIN(TestScrollViewStyling)

} // namespace tst_scrollviewstyling

#include "tst_scrollviewstyling.moc"
