#include "support/TestMain.h"

#include "kit/FocusRing.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

namespace tst_focusring {

using namespace muralis;

class TestFocusRing : public QObject {
    Q_OBJECT

private slots:
    void ringFollowsAControlScrolledIntoView();
};

// Tab reaches a control below the fold of a page; the page then scrolls it into
// view. The ring shows around it there, not only once the focus moves again.
void TestFocusRing::ringFollowsAControlScrolledIntoView()
{
    FocusRing::install();
    QScrollArea page;
    page.resize(300, 200);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* top = new QSlider(Qt::Horizontal);
    auto* below = new QSlider(Qt::Horizontal);
    for (QSlider* slider : {top, below})
        slider->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(top);
    column->addSpacing(800);
    column->addWidget(below);
    page.setWidget(content);
    page.setWidgetResizable(true);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    top->setFocus(Qt::TabFocusReason);
    // A key press: the focus is moving with the keyboard.
    QTest::keyClick(top, Qt::Key_Shift);
    QTRY_VERIFY(FocusRing::isShownAround(top));

    below->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    page.ensureWidgetVisible(below);
    QVERIFY(page.verticalScrollBar()->value() > 0);
    QTRY_VERIFY(FocusRing::isShownAround(below));

    // Scrolled out of sight again, the ring goes with it.
    page.verticalScrollBar()->setValue(0);
    QTRY_VERIFY(!FocusRing::isShownAround(below));
}

MURALIS_TEST_MAIN(TestFocusRing)

} // namespace tst_focusring

#include "tst_focusring.moc"
