/*
 * Exercises the donation page built through DonateRig, which adds to ServicesRig a handle on the
 * opened view and helpers that route the two payment-image paths on the rig's test server. A
 * typical test routes answers, opens the page, advances the rig's scheduler past the one-second
 * delay, and waits for the server to log the requests. It then reads each QRCodeImageView's state
 * (resource, loading, online or failed), its size and the request log. Animations are switched off
 * once for the class, so sizes and the heart scale are read at their end values. Two tests check
 * pure helpers: paymentImageUrl and the line clamping of DonateReasonRow.
 */
#include "kit/ClampedLabel.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "screens/settings/AppImages.h"
#include "screens/settings/DonateReasonRow.h"
#include "screens/settings/DonateView.h"
#include "screens/settings/PaymentCardView.h"
#include "screens/settings/QRCodeImageView.h"
#include "screens/settings/SettingsScreensKit.h"
#include "support/ServicesRig.h"

#include <QBuffer>
#include <QEnterEvent>
#include <QScrollArea>

namespace tst_donateview {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

// Encodes a solid-colour picture of a known size as JPEG bytes in memory, so the server can answer
// with a real image whose dimensions the tests can check; 300 x 400 gives a portrait picture and
// 400 x 300 a landscape one.
QByteArray jpeg(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// page points at the view from the latest open() and stays null until then; codes(), anyLoading()
// and codesSettled() dereference it, so they need open() first.
struct DonateRig : ServicesRig {
    explicit DonateRig(const std::function<void(AppConfig&)>& configure = {}) : ServicesRig(configure) {}
    DonateView* page = nullptr;

    // Each payment path gets its own answer; the failure tests pass the same response for both.
    void serveCodes(const HttpResponse& weChat, const HttpResponse& alipay)
    {
        server.route("GET", DonateView::WeChatPayPath, weChat);
        server.route("GET", DonateView::AlipayPath, alipay);
    }
    void serveCodes()
    {
        // A portrait picture for the first code and a landscape one for the second, so their
        // heights differ once the online pictures replace the bundled ones.
        serveCodes(HttpResponse::bytes(jpeg(QSize(300, 400), QColor(30, 180, 90)), "image/jpeg"),
                   HttpResponse::bytes(jpeg(QSize(400, 300), QColor(20, 110, 230)), "image/jpeg"));
    }
    // The default 1100 x 900 is wide enough for the reason cards to share one row and the two
    // payment cards to sit side by side.
    DonateView& open(QSize size = QSize(1100, 900))
    {
        page = new DonateView(context);
        return show(page, size);
    }
    // The order is fixed, first code then second, so loops over both see the same order in every
    // test.
    QList<QRCodeImageView*> codes() const { return {page->weChatCode(), page->alipayCode()}; }
    // A code asks for its picture the moment it turns to loading.
    bool anyLoading() const
    {
        for (QRCodeImageView* code : codes())
            if (code->state() == QRCodeImageView::State::loading)
                return true;
        return false;
    }
    // Pumps events until neither code is loading; it returns false if pumpUntil gives up, and the
    // tests turn that into a failure through QVERIFY.
    bool codesSettled()
    {
        return pumpUntil([this] { return !anyLoading(); });
    }
    int requestsFor(const QString& path) const
    {
        // The comparison adds 1 for each logged request whose path matches exactly and 0
        // otherwise, so a test can tell that each code asked exactly once.
        int count = 0;
        for (const HttpRequest& request : server.requests())
            count += request.path == path;
        return count;
    }
};

} // namespace

class TestDonateView : public QObject {
    Q_OBJECT
private slots:
    // With animations off, heart scale and card heights jump straight to their targets instead of
    // being read mid-animation.
    void initTestCase() { Motion::setEnabled(false); }
    void showsTheReasonsAndTheBundledCodes();
    void bundledCodesHoldNoTextTheViewWritesIt();
    void paymentAddressesFollowTheServiceBase_data();
    void paymentAddressesFollowTheServiceBase();
    void codesAskASecondLaterAndSwap();
    void failureKeepsTheBundledPicture_data();
    void failureKeepsTheBundledPicture();
    void showingAgainAsksAgain();
    void noServiceNoRequest();
    void heartGrowsWhileThePointerIsOverThePage();
    void longReasonTextsAreCut();
    void screenshots();
};

void TestDonateView::showsTheReasonsAndTheBundledCodes()
{
    DonateRig rig;
    DonateView& page = rig.open();
    // Every listed heading must be among the page's visible texts; the text itself is the failure
    // message, so a failure names the missing heading.
    const QStringList texts = visibleTexts(&page);
    for (const char* text : {"Donate to Us", "Thank you to all our supporters!", "Why Support Us?", "Ways to Support"})
        QVERIFY2(texts.contains(QLatin1String(text)), text);
    QStringList titles;
    for (DonateReasonRow* row : page.reasonRows())
        titles << row->titleLabel()->text();
    QCOMPARE(titles,
             (QStringList{QStringLiteral("Server Maintenance"), QStringLiteral("Feature Development"),
                          QStringLiteral("Wallpaper Resources"), QStringLiteral("Team Support")}));
    // The four cards share the row.
    const int width = page.reasonRows().first()->width();
    // One pixel of slack lets the layout give the leftover pixel of an odd width to one card.
    for (DonateReasonRow* row : page.reasonRows())
        QVERIFY(std::abs(row->width() - width) <= 1);

    QCOMPARE(page.weChatCode()->localImageName(), QStringLiteral("wechat_qr"));
    QCOMPARE(page.alipayCode()->localImageName(), QStringLiteral("alipay_qr"));
    QCOMPARE(page.weChatCard()->borderColor(), Palette::green());
    QCOMPARE(page.alipayCard()->borderColor(), Palette::blue());
    // The first card's right edge lies left of the second card's left edge, so the cards sit side
    // by side without overlapping.
    QVERIFY(page.weChatCard()->geometry().right() < page.alipayCard()->geometry().left());
    for (QRCodeImageView* code : rig.codes()) {
        QVERIFY(AppImages::exists(code->localImageName()));
        // Before any fetch each code shows its bundled picture: opening the page sends no request
        // on its own.
        QCOMPARE(code->state(), QRCodeImageView::State::resource);
        QCOMPARE(code->width(), QRCodeImageView::Width);
        QCOMPARE(code->height(), QRCodeImageView::Width); // the bundled pictures are square
    }
}

// A bundled picture holds no text of any one language: what it must say (the
// payment method, that no account is configured) the view writes in the
// interface language, and only over the bundled picture.
void TestDonateView::bundledCodesHoldNoTextTheViewWritesIt()
{
    // The bundled files are read as raw bytes and searched for a text element tag, so no wording
    // is baked into a picture.
    for (const char* name : {"wechat_qr", "alipay_qr"}) {
        QFile picture(AppImages::resourcePath(QLatin1String(name)));
        QVERIFY2(picture.open(QIODevice::ReadOnly), name);
        QVERIFY2(!picture.readAll().contains("<text"), name);
    }
    DonateRig rig;
    DonateView& page = rig.open();
    QCOMPARE(page.weChatCode()->titleText(), QStringLiteral("WeChat Pay"));
    QCOMPARE(page.alipayCode()->titleText(), QStringLiteral("Alipay"));
    QCOMPARE(QRCodeImageView::noteText(), QStringLiteral("No payment account is configured"));

    // Written where the picture leaves room: dark text under the mark, none once
    // the service's own picture shows.
    auto darkPixelsBelowTheMark = [](QRCodeImageView* code) {
        // Grabs the rendered code and counts pixels with a gray level under 128 from the TextTop
        // fraction of the height down to the bottom edge; more than 100 such pixels means text was
        // drawn there.
        const QImage shot = code->grab().toImage();
        int dark = 0;
        for (int y = int(shot.height() * QRCodeImageView::TextTop); y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 128;
        return dark;
    };
    QVERIFY(darkPixelsBelowTheMark(page.weChatCode()) > 100);
    // The note is read again at once in the new language; the language is set back to English
    // because LocalizationManager::shared() outlives this test, and later tests compare English
    // strings.
    LocalizationManager::shared().setLanguage(SupportedLanguage::japanese);
    QCOMPARE(QRCodeImageView::noteText(), QStringLiteral("支払い用アカウントが設定されていません"));
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

// The base and the payment path are joined with the query appended; a trailing slash does not
// double, a path prefix is kept, and an empty or blank base yields an invalid URL.
void TestDonateView::paymentAddressesFollowTheServiceBase_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    QTest::newRow("https") << "https://service.example"
                           << "https://service.example/payment/paycode/weipay.jpg?from=ovelo_wallpapers";
    QTest::newRow("trailing slash") << "https://service.example/"
                                    << "https://service.example/payment/paycode/weipay.jpg?from=ovelo_wallpapers";
    QTest::newRow("under a path") << "https://service.example/api"
                                  << "https://service.example/api/payment/paycode/weipay.jpg?from=ovelo_wallpapers";
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("blank") << "   "
                           << "";
}

void TestDonateView::paymentAddressesFollowTheServiceBase()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);
    const QUrl url = DonateView::paymentImageUrl(base, DonateView::WeChatPayPath);
    // An empty expected string stands for an invalid URL, and only a valid one is compared as
    // text.
    QCOMPARE(url.isValid(), !expected.isEmpty());
    if (!expected.isEmpty())
        QCOMPARE(url.toString(), expected);
}

void TestDonateView::codesAskASecondLaterAndSwap()
{
    DonateRig rig;
    rig.serveCodes();
    rig.open();
    // At 999 ms the delay has not run out: neither code has switched to its online picture and the
    // server has logged nothing.
    rig.scheduler.advance(999ms);
    for (QRCodeImageView* code : rig.codes())
        QVERIFY(!code->useOnlineImage());
    QCOMPARE(rig.server.requestCount(), 0);

    // The last millisecond completes the one-second delay, and both codes turn to loading
    // together.
    rig.scheduler.advance(1ms);
    for (QRCodeImageView* code : rig.codes()) {
        QCOMPARE(code->state(), QRCodeImageView::State::loading);
        QVERIFY(code->useOnlineImage() && !code->onlineImageLoaded());
    }
    // The state turns to loading before the server has logged the requests, so the test waits
    // until it has two.
    QVERIFY(rig.server.waitForRequests(2));
    for (const HttpRequest& request : rig.server.requests())
        QCOMPARE(request.queryValue(DonateView::FromKey), DonateView::FromValue);
    QCOMPARE(rig.requestsFor(DonateView::WeChatPayPath), 1);
    QCOMPARE(rig.requestsFor(DonateView::AlipayPath), 1);

    QVERIFY(rig.codesSettled());
    for (QRCodeImageView* code : rig.codes()) {
        QCOMPARE(code->state(), QRCodeImageView::State::online);
        QVERIFY(code->onlineImageLoaded());
        QCOMPARE(code->width(), QRCodeImageView::Width);
    }
    // The height follows the online picture: 300 x 400 and 400 x 300.
    QCOMPARE(rig.page->weChatCode()->height(), 333);
    QCOMPARE(rig.page->alipayCode()->height(), 188);
    QCOMPARE(rig.page->weChatCode()->onlineImage().size(), QSize(300, 400));
    // The card around the code grows with it.
    QTRY_COMPARE(rig.page->weChatCard()->height(), 333 + 2 * PaymentCardView::Padding);
}

// Every row must end with both codes failed; waitSeconds is only non-zero for the slow answer,
// whose 60 s delay outlasts the 16 s the test then advances, so the view must give up within that
// time.
void TestDonateView::failureKeepsTheBundledPicture_data()
{
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<int>("waitSeconds");
    QTest::newRow("not found") << HttpResponse::notFound() << 0;
    // A 500 status carrying a valid picture must still fail, so the status is judged and not just
    // the body.
    QTest::newRow("server error with a picture")
        << HttpResponse::bytes(jpeg(QSize(50, 50), Qt::green), "image/jpeg", 500) << 0;
    QTest::newRow("not a picture") << HttpResponse::text("payment page") << 0;
    // A valid JPEG padded with 2 MiB of zeros starts as a picture but goes over the size the row
    // name gives.
    QTest::newRow("larger than 2 MiB") << HttpResponse::bytes(
        jpeg(QSize(50, 50), Qt::green) + QByteArray(2 * 1024 * 1024, '\0'), "image/jpeg")
                                       << 0;
    HttpResponse dropped = HttpResponse::bytes(jpeg(QSize(200, 200), Qt::green), "image/jpeg");
    // The server cuts the connection after 100 bytes, leaving a truncated picture.
    dropped.dropAfterBytes = 100;
    QTest::newRow("connection dropped") << dropped << 0;
    HttpResponse slow = HttpResponse::bytes(jpeg(QSize(50, 50), Qt::green), "image/jpeg");
    slow.delayMs = 60'000;
    QTest::newRow("no answer in time") << slow << 16;
}

void TestDonateView::failureKeepsTheBundledPicture()
{
    QFETCH(HttpResponse, answer);
    QFETCH(int, waitSeconds);
    DonateRig rig;
    rig.serveCodes(answer, answer);
    rig.open();
    rig.scheduler.advance(1s);
    QVERIFY(rig.server.waitForRequests(2));
    // Only the slow row moves time on further; for the other rows this advances by zero.
    rig.scheduler.advance(std::chrono::seconds(waitSeconds));
    QVERIFY(rig.codesSettled());
    for (QRCodeImageView* code : rig.codes()) {
        QCOMPARE(code->state(), QRCodeImageView::State::failed);
        QVERIFY(!code->useOnlineImage());
        QVERIFY(code->onlineImage().isNull());
        // A failed code keeps the bundled square size.
        QCOMPARE(code->height(), QRCodeImageView::Width);
    }
    // No retry while the page stays.
    rig.scheduler.advance(120s);
    // Two minutes without a new request or a loading state shows there is no retry timer.
    QVERIFY(!rig.anyLoading());
    QCOMPARE(rig.requestsFor(DonateView::WeChatPayPath), 1);
    QCOMPARE(rig.requestsFor(DonateView::AlipayPath), 1);
}

void TestDonateView::showingAgainAsksAgain()
{
    DonateRig rig;
    rig.serveCodes(HttpResponse::notFound(), HttpResponse::notFound());
    rig.open();
    rig.scheduler.advance(1s);
    QVERIFY(rig.server.waitForRequests(2));
    QVERIFY(rig.codesSettled());
    QCOMPARE(rig.page->weChatCode()->state(), QRCodeImageView::State::failed);

    // Shown again: a new attempt a second later, now with the pictures there.
    rig.serveCodes();
    // Hiding and showing restarts the one-second delay, and a failed code tries again.
    rig.page->hide();
    rig.page->show();
    rig.scheduler.advance(999ms);
    QVERIFY(!rig.anyLoading());
    // Still 2 at 999 ms: the second attempt also waits the full second.
    QCOMPARE(rig.server.requestCount(), 2);
    rig.scheduler.advance(1ms);
    QVERIFY(rig.server.waitForRequests(4));
    QVERIFY(rig.codesSettled());
    QCOMPARE(rig.page->weChatCode()->state(), QRCodeImageView::State::online);

    // Once shown, the online picture is not asked for again.
    rig.page->hide();
    rig.page->show();
    // Two seconds is past the delay, yet neither code starts loading once it holds the online
    // picture.
    rig.scheduler.advance(2s);
    QVERIFY(!rig.anyLoading());
    QCOMPARE(rig.server.requestCount(), 4);

    // A new visit of the page starts from the bundled pictures and asks again.
    delete rig.page;
    DonateView& again = rig.open();
    QCOMPARE(again.weChatCode()->state(), QRCodeImageView::State::resource);
    rig.scheduler.advance(1s);
    QVERIFY(rig.server.waitForRequests(6));
}

void TestDonateView::noServiceNoRequest()
{
    // An empty serviceBase gives an invalid URL, as in the "none" row of paymentImageUrl, so
    // nothing is fetched.
    DonateRig rig([](AppConfig& config) { config.serviceBase.clear(); });
    rig.serveCodes();
    rig.open();
    // Five seconds is well past the one-second delay, so a missing request is not just a late one.
    rig.scheduler.advance(5s);
    QCOMPARE(rig.server.requestCount(), 0);
    for (QRCodeImageView* code : rig.codes()) {
        QVERIFY(!code->onlineURL().isValid());
        QCOMPARE(code->state(), QRCodeImageView::State::resource);
    }
}

void TestDonateView::heartGrowsWhileThePointerIsOverThePage()
{
    DonateRig rig;
    DonateView& page = rig.open();
    QEvent leave(QEvent::Leave);
    // A Leave goes first to reset whatever hover state the real pointer left, so the test starts
    // from a known state.
    QCoreApplication::sendEvent(&page, &leave); // wherever the test's pointer was
    QVERIFY(!page.isHovered());
    QCOMPARE(page.heartScale(), 1.0);
    // The point lies inside the 1100 x 900 page; with animations off the scale jumps straight to
    // HeartHoverScale and back to 1.0 on leaving.
    QEnterEvent enter(QPointF(600, 700), QPointF(600, 700), QPointF(600, 700));
    QCoreApplication::sendEvent(&page, &enter);
    QVERIFY(page.isHovered());
    QCOMPARE(page.heartScale(), DonateView::HeartHoverScale);
    QCoreApplication::sendEvent(&page, &leave);
    QVERIFY(!page.isHovered());
    QCOMPARE(page.heartScale(), 1.0);
}

void TestDonateView::longReasonTextsAreCut()
{
    // The sentence is repeated eight times and trimmed, which is long enough to overflow both
    // TitleLines and DescriptionLines at 200 pixels.
    const QString longText = QStringLiteral("A reason told at great length, ").repeated(8).trimmed();
    DonateReasonRow row(QStringLiteral("server.rack"), longText, longText);
    const int width = 200;
    QCOMPARE(row.titleLabel()->shownLines(width).size(), DonateReasonRow::TitleLines);
    QCOMPARE(row.descriptionLabel()->shownLines(width).size(), DonateReasonRow::DescriptionLines);
    QVERIFY(row.titleLabel()->isCut(width));
    // A cut text ends its last shown line with the ellipsis character U+2026.
    QVERIFY(row.titleLabel()->shownLines(width).last().endsWith(QChar(0x2026)));
    QVERIFY(row.descriptionLabel()->isCut(width));
    // A short text is whole.
    DonateReasonRow shortRow(QStringLiteral("server.rack"), QStringLiteral("Servers"), QStringLiteral("Fast ones"));
    // A text that fits is shown as a single whole line and is not marked as cut.
    QCOMPARE(shortRow.titleLabel()->shownLines(width), QStringList{QStringLiteral("Servers")});
    QVERIFY(!shortRow.titleLabel()->isCut(width));
}

void TestDonateView::screenshots()
{
    {
        // Each screenshot uses its own scoped rig, so the second starts from a fresh server,
        // scheduler and host.
        DonateRig rig;
        rig.open();
        saveScreenshot(rig.host.get(), QStringLiteral("donate_bundled"));
    }
    {
        DonateRig rig;
        rig.serveCodes();
        rig.open();
        rig.scheduler.advance(1s);
        QVERIFY(rig.server.waitForRequests(2));
        QVERIFY(rig.codesSettled());
        // Lets pending events run before the host is grabbed, so the online pictures appear in the
        // shot.
        QCoreApplication::processEvents();
        saveScreenshot(rig.host.get(), QStringLiteral("donate_online"));
    }
}

MURALIS_TEST_MAIN(TestDonateView)

} // namespace tst_donateview

#include "tst_donateview.moc"
