#include "app/components/Motion.h"
#include "screens/settings/SettingsView.h"
#include "support/ServicesRig.h"
#include "support/TestMain.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

class TestSettingsView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void screenshots();
};

void TestSettingsView::screenshots()
{
    ServicesRig rig;
    auto& page = rig.show(new SettingsView(rig.context));
    rig.scheduler.advance(100ms);
    QVERIFY(!page.cacheSize().isEmpty());
    QScrollBar* bar = page.scrollArea()->verticalScrollBar();
    int shot = 0;
    for (int value = 0;; value += page.scrollArea()->viewport()->height() - 60) {
        bar->setValue(std::min(value, bar->maximum()));
        QVERIFY(rig.host->grab().save(outputFolder() + QStringLiteral("/settings_en_%1.png").arg(++shot)));
        if (value >= bar->maximum())
            break;
    }
}

MURALIS_TEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
