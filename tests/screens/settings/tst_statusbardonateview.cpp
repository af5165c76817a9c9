/*
 * Tests the page shown inside the donation window. It checks its English texts and the four
 * descriptions in order, that width never forces sideways scrolling, and that its two code
 * pictures come only from bundled images at a fixed size with no network access. It also checks
 * that the page registry builds the about page, the donate page and the window content as the
 * right types, and it saves a screenshot of the whole window. Each test first builds a
 * ServicesRig, which provides the app services, scheduler and test server the checks read.
 */
#include "app/DonationWindow.h"
#include "app/PageRegistry.h"
#include "kit/ClampedLabel.h"
#include "kit/Motion.h"
#include "screens/ScreenPages.h"
#include "screens/settings/AboutView.h"
#include "screens/settings/AppImageView.h"
#include "screens/settings/DonateView.h"
#include "screens/settings/QRCodeImageView.h"
#include "screens/settings/SettingsScreensKit.h"
#include "screens/settings/StatusBarDonateView.h"
#include "support/ServicesRig.h"

#include <QNetworkAccessManager>

namespace tst_statusbardonateview {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

class TestStatusBarDonateView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void showsItsTextsInTheInterfaceLanguage();
    void showsOnlyTheBundledCodes();
    void registeredWithThePages();
    void screenshot();
};

void TestStatusBarDonateView::showsItsTextsInTheInterfaceLanguage()
{
    ServicesRig rig;
    StatusBarDonateView view;
    // The view is given the window's content size, so its layout matches what the window shows.
    view.resize(DonationWindow::ContentSize);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QStringList texts = visibleTexts(&view);
    for (const char* text :
         {"Donate to Us", "Thank you for your support", "Thank you for using Muralis!",
          "Your support keeps Muralis free and helps us make it better.", "Why Support Us?", "Server Maintenance",
          "Feature Updates", "More Content", "Technical Support", "Scan a code to support us", "WeChat Pay", "Alipay"})
        QVERIFY2(texts.contains(QLatin1String(text)), text);
    // The clamped labels are the four descriptions, compared in order.
    QStringList descriptions;
    for (const ClampedLabel* label : view.findChildren<ClampedLabel*>())
        descriptions << label->text();
    QCOMPARE(descriptions,
             (QStringList{QStringLiteral("Keep our servers fast and reliable"),
                          QStringLiteral("Keep adding new features and improvements"),
                          QStringLiteral("Add more wallpaper categories and collections"),
                          QStringLiteral("Help and answers when you need them")}));
    // Nothing reaches past the window's width: only vertical scrolling.
    for (QLabel* label : view.findChildren<QLabel*>())
        QVERIFY2(label->mapTo(&view, QPoint(label->width(), 0)).x() <= view.width(), qPrintable(label->text()));
}

void TestStatusBarDonateView::showsOnlyTheBundledCodes()
{
    ServicesRig rig;
    StatusBarDonateView view;
    view.show();
    QStringList names;
    for (const AppImageView* image : view.findChildren<AppImageView*>()) {
        names << image->imageName();
        // Every code picture has the same fixed CodeSize.
        QCOMPARE(image->size(), StatusBarDonateView::CodeSize);
    }
    QCOMPARE(names, (QStringList{QStringLiteral("wechat_qr"), QStringLiteral("alipay_qr")}));
    // Five seconds of scheduler time let any delayed work run before the network checks.
    rig.scheduler.advance(5s);
    // Nothing there can ask the network: no code that fetches its picture, and no
    // network access of its own.
    QVERIFY(view.findChildren<QRCodeImageView*>().isEmpty());
    QVERIFY(view.findChildren<QNetworkAccessManager*>().isEmpty());
    // The rig's server must have seen no request at all.
    QCOMPARE(rig.server.requestCount(), 0);
}

void TestStatusBarDonateView::registeredWithThePages()
{
    ServicesRig rig;
    PageRegistry registry;
    registerScreenPages(registry);
    // With no parent, each unique_ptr is the only owner and deletes its widget at the end.
    std::unique_ptr<QWidget> about(registry.make(MenuItem::about, rig.context, nullptr));
    std::unique_ptr<QWidget> donate(registry.make(MenuItem::donate, rig.context, nullptr));
    // The window's content has its own factory method, apart from the menu pages.
    std::unique_ptr<QWidget> window(registry.makeDonationWindowContent(rig.context));
    QVERIFY(qobject_cast<AboutView*>(about.get()));
    QVERIFY(qobject_cast<DonateView*>(donate.get()));
    QVERIFY(qobject_cast<StatusBarDonateView*>(window.get()));
}

void TestStatusBarDonateView::screenshot()
{
    ServicesRig rig;
    // The window gets a factory for its content and the localization, and it must come out exactly
    // ContentSize large.
    DonationWindow window([] { return new StatusBarDonateView(); }, rig.app().localization());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), DonationWindow::ContentSize);
    saveScreenshot(&window, QStringLiteral("donation_window"));
}

MURALIS_TEST_MAIN(TestStatusBarDonateView)

} // namespace tst_statusbardonateview

#include "tst_statusbardonateview.moc"
