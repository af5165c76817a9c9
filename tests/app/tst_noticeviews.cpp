/*
 * Tests the corner notice layer (GlobalFloatingNotification), the centre layer
 * (WallpaperSettingOverlay) and the CircularProgressView ring, all fed by one
 * GlobalNotificationManager running on a FakeScheduler. Tests of the layers build a Fixture and
 * call the manager's show, update and hide methods. They then either call settle to run queued
 * work and end every transition, or step the fake clock by hand to inspect a card while it is
 * changing. Results are read back through draws, texts, indicatorKind, the ring's centre texts and
 * the card frame's geometry. The screenshot test saves each notice state as a PNG for several
 * languages.
 */
#include "support/TestMain.h"

#include "kit/Motion.h"

#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "kit/BorderedButton.h"
#include "kit/CircularProgressView.h"
#include "kit/GlobalFloatingNotification.h"
#include "kit/NoticeCardFrame.h"
#include "kit/Palette.h"
#include "kit/WallpaperSettingOverlay.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/RightToLeftText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QVariantAnimation>

namespace tst_noticeviews {

using namespace muralis;
using namespace std::chrono_literals;

namespace {
// A window with some content under the two notice layers.
class Backdrop final : public QWidget {
protected:
    // Paints eight tiles, four per row in two rows, so that a grab shows the cards over varied
    // content.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        const QColor colours[]
            = {QColor(120, 170, 220), QColor(230, 160, 110), QColor(140, 200, 150), QColor(200, 140, 200)};
        // Tile i sits in column i % 4 and row i / 4. For example, i = 5 gives x = 24 + 170 = 194
        // and y = 24 + 130 = 154, with a size of 150x110.
        for (int i = 0; i < 8; ++i)
            p.fillRect(QRect(24 + (i % 4) * 170, 24 + (i / 4) * 130, 150, 110), colours[i % 4]);
    }
};

// Members are built in declaration order. The clock and defaults come before the manager and the
// localization that take them, and the window comes before the layers parented to it. Destruction
// runs in reverse, so the window and its layers go before the manager they were built with.
struct Fixture {
    FakeScheduler clock;
    GlobalNotificationManager notices{clock};
    FakeUserDefaults defaults;
    LocalizationManager localization{defaults, {QStringLiteral("en")}};
    SharedInstance<LocalizationManager>::Publication published{localization}; // the views' texts come from it
    Backdrop window;
    GlobalFloatingNotification* floating = nullptr;
    WallpaperSettingOverlay* centre = nullptr;

    // Both layers are children of the window, which owns and deletes them. The centre layer is
    // created second.
    Fixture()
    {
        window.resize(720, 480);
        floating = new GlobalFloatingNotification(notices, &window);
        centre = new WallpaperSettingOverlay(notices, &window);
        window.show();
    }
    // Lets queued notice operations take effect and every transition and glide end.
    void settle()
    {
        // Runs operations the manager queued on the fake clock, then delivers the events they
        // posted, before the transitions are forced to end.
        clock.runPending();
        QCoreApplication::processEvents();
        floating->finishTransition();
        centre->finishTransition();
        QCoreApplication::processEvents();
        // Only finite animations are jumped to their end. A looping-forever animation has a
        // totalDuration of -1 and is left running.
        for (auto* animation : window.findChildren<QVariantAnimation*>())
            if (animation->state() == QAbstractAnimation::Running && animation->loopCount() > 0)
                animation->setCurrentTime(animation->totalDuration());
    }
    QString t(const char* key) const { return localization.localizedString(QString::fromLatin1(key)); }
    // The start time is secondsAgo before the fake clock's now, so stats(…, 12) makes the card
    // read "Elapsed: 00:12".
    DownloadStats stats(qint64 done, qint64 total, double speed, int secondsAgo) const
    {
        // On the notices' clock, which times the card's "Elapsed".
        return {done, total, speed, clock.now().addSecs(-secondsAgo)};
    }
};

// Whether a layer draws anything: its card, or the card coming or going.
bool draws(const NoticeOverlay* layer)
{
    // A layer that has hidden its card but is still animating it out counts as drawing.
    return layer->isCardShown() || layer->isTransitionRunning();
}

void finishGlide(CircularProgressView& ring)
{
    // Uses duration() of a single pass, which is enough for the ring's one-shot glide.
    for (auto* animation : ring.findChildren<QVariantAnimation*>())
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
}
} // namespace

class TestNoticeViews : public QObject {
    Q_OBJECT
private slots:
    void ringCentreTexts_data();
    void ringCentreTexts();
    void ringSpeedFitsInsideInEveryLanguage();
    void ringGrowsThenGlidesWhileTextJumps();
    void emptyCentreDrawsNoCard();
    void searchingShowsBlueSpinnerAndMessageOnly();
    void onlyTheDimmedLayerTakesClicks();
    void downloadDetails_data();
    void downloadDetails();
    void rightToLeftCardSitsAtTheLeftWithSpeedsInOrder_data();
    void rightToLeftCardSitsAtTheLeftWithSpeedsInOrder();
    void settingWallpaperShowsOnceInTheCentre();
    void onlyTheWindowShownLastShowsTheNotice();
    void waitingForADownloadOffersCancel();
    void firstCardMakesRoomForEachPart_data();
    void firstCardMakesRoomForEachPart();
    void errorTakesOverAndCentreCardReturnsAfterIt();
    void successShowsDoneNotProgress();
    void cardSlidesInOnlyWhenTheCentreTurnsBusy();
    void cardsFollowTheMotionSwitch();
    void layersFollowTheirParentAndStayOnTop();
    void layerMadeApartJoinsItsParentLater();
    void screenshots_data();
    void screenshots();
};

// Each row gives the progress, whether statistics and a queue position are set, and the exact
// lines the ring's centre shows.
void TestNoticeViews::ringCentreTexts_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("withStats");
    QTest::addColumn<bool>("withQueue");
    QTest::addColumn<QStringList>("expected");
    // With a queue position of 2 of 3 the centre shows "2/3" over the percentage, even when
    // statistics exist.
    QTest::newRow("queue wins over statistics")
        << 0.5 << true << true << QStringList{QStringLiteral("2/3"), QStringLiteral("50%")};
    // A speed of 2048 bytes per second divides by 1024 to give "2.0 kB/s", which replaces the
    // percentage.
    QTest::newRow("statistics show the speed only") << 0.5 << true << false << QStringList{QStringLiteral("2.0 kB/s")};
    // 0.999 gives 99, not 100, so 100% appears only at full completion.
    QTest::newRow("percentage truncates") << 0.999 << false << false << QStringList{QStringLiteral("99%")};
    QTest::newRow("complete") << 1.0 << false << false << QStringList{QStringLiteral("100%")};
    QTest::newRow("nothing yet") << 0.0 << false << false << QStringList{QStringLiteral("0%")};
}

void TestNoticeViews::ringCentreTexts()
{
    QFETCH(double, progress);
    QFETCH(bool, withStats);
    QFETCH(bool, withQueue);
    QFETCH(QStringList, expected);
    std::optional<DownloadStats> stats;
    if (withStats)
        stats = DownloadStats{100, 1000, 2048.0, QDateTime::currentDateTime()};
    std::optional<DownloadTaskPosition> queue;
    if (withQueue)
        queue = DownloadTaskPosition{2, 3};
    // The view is built directly, with no fixture and no parent.
    CircularProgressView ring(progress, stats, queue);
    QCOMPARE(ring.centreTexts(), expected);
    // The ring keeps a fixed 60x60 size whatever its texts are.
    QCOMPARE(ring.size(), QSize(60, 60));
}

void TestNoticeViews::ringSpeedFitsInsideInEveryLanguage()
{
    // Uses the shared localization, since the ring takes its texts from it, and restores the
    // previous language at the end.
    LocalizationManager& localization = LocalizationManager::shared();
    const SupportedLanguage before = localization.currentLanguage();
    for (SupportedLanguage language : LocalizationManager::allCases()) {
        localization.setLanguage(language);
        // Three speeds of different magnitude are tried in every supported language.
        for (double speed : {869580.0, 1023.9 * 1048576.0, 1000.0}) {
            CircularProgressView ring(0.4, DownloadStats{1, 10, speed, QDateTime::currentDateTime()});
            const CircularProgressView::FittedText fitted = ring.fittedSpeed();
            const QFontMetricsF metrics(fitted.font);
            const QString where = LocalizationManager::rawValue(language) + u' ' + ring.centreTexts().join(u'|');
            // fittedSpeed must return at least one line, each within innerTextWidth and never cut
            // short with an ellipsis (U+2026).
            QVERIFY2(!fitted.lines.isEmpty(), qPrintable(where));
            qreal height = 0;
            for (const QString& line : fitted.lines) {
                QVERIFY2(metrics.horizontalAdvance(line) <= ring.innerTextWidth(),
                         qPrintable(where + u' ' + QString::number(metrics.horizontalAdvance(line))));
                QVERIFY2(!line.contains(QChar(0x2026)), qPrintable(where + QStringLiteral(" is elided")));
                height += metrics.height();
            }
            // The stacked line heights must also fit within innerTextWidth, so the text fits the
            // inner square both ways.
            QVERIFY2(height <= ring.innerTextWidth(), qPrintable(where));
        }
    }
    localization.setLanguage(before);
}

void TestNoticeViews::ringGrowsThenGlidesWhileTextJumps()
{
    // Before it is shown the ring draws from 0. Showing it starts a 300 ms glide toward 0.6.
    CircularProgressView ring(0.6);
    QCOMPARE(ring.animatedProgress(), 0.0);
    ring.show();
    auto* glide = ring.findChild<QVariantAnimation*>();
    QVERIFY(glide);
    QCOMPARE(glide->state(), QAbstractAnimation::Running);
    QCOMPARE(glide->duration(), 300);
    // Halfway through, the drawn progress lies strictly between the start and the target.
    glide->setCurrentTime(150);
    QVERIFY(ring.animatedProgress() > 0.0 && ring.animatedProgress() < 0.6);
    finishGlide(ring);
    QCOMPARE(ring.animatedProgress(), 0.6);

    // A new value changes the text at once but not the drawn arc. The same animation object glides
    // again from 0.6 to 0.8.
    ring.setProgress(0.8);
    QCOMPARE(ring.centreTexts(), QStringList{QStringLiteral("80%")});
    QCOMPARE(ring.animatedProgress(), 0.6);
    glide->setCurrentTime(150);
    QVERIFY(ring.animatedProgress() > 0.6 && ring.animatedProgress() < 0.8);
    finishGlide(ring);
    QCOMPARE(ring.animatedProgress(), 0.8);
}

void TestNoticeViews::emptyCentreDrawsNoCard()
{
    // With no notice posted, neither layer draws and the corner has no texts.
    Fixture f;
    f.settle();
    QVERIFY(!draws(f.floating));
    QVERIFY(!draws(f.centre));
    QVERIFY(f.floating->texts().isEmpty());
}

void TestNoticeViews::searchingShowsBlueSpinnerAndMessageOnly()
{
    Fixture f;
    // The message holds markup on purpose, so the test can check that it is not rendered as rich
    // text.
    f.notices.showSearching(QStringLiteral("Searching <b>sea</b>"));
    f.settle();
    QVERIFY(draws(f.floating));
    QCOMPARE(f.floating->indicatorKind(), QStringLiteral("spinner"));
    QCOMPARE(f.floating->spinnerTint(), Palette::blue());
    QCOMPARE(f.floating->texts(), QStringList{QStringLiteral("Searching <b>sea</b>")});
    // Outside text is shown as it is, never as markup.
    const auto labels = f.floating->findChildren<QLabel*>();
    // Every label in the corner layer must use plain text, not only the message label.
    for (QLabel* label : labels)
        QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(!draws(f.centre));
}

// A layer that is transparent to the mouse is skipped by childAt, which then returns the widget
// underneath it.
void TestNoticeViews::onlyTheDimmedLayerTakesClicks()
{
    Fixture f;
    auto* button = new QPushButton(QStringLiteral("under"), &f.window);
    // The button covers the window's bottom right corner, where the floating card sits. The point
    // (650, 430) lies inside it.
    button->setGeometry(600, 400, 100, 60); // under the floating card's corner
    button->show();
    f.settle();
    const QPoint corner(650, 430);
    QCOMPARE(f.window.childAt(corner), button);
    // An empty spot returns nullptr, so neither layer catches the mouse while idle.
    QCOMPARE(f.window.childAt(QPoint(10, 10)), nullptr);

    f.notices.showSearching(QStringLiteral("Searching"));
    f.settle();
    // The searching card in the corner still lets the click reach the button under it.
    QCOMPARE(f.window.childAt(corner), button);

    f.notices.showSettingWallpaper(QStringLiteral("Setting"));
    f.settle();
    // The wallpaper-setting layer covers the whole window, so both the corner and an empty spot
    // now hit it.
    QVERIFY(f.window.childAt(corner) != button);
    QVERIFY(f.window.childAt(QPoint(10, 10)) != nullptr);

    f.notices.hideSettingWallpaper();
    f.settle();
    // Once the setting is hidden, clicks pass through again.
    QCOMPARE(f.window.childAt(corner), button);
}

// Each row gives the number of downloads, whether statistics are set, the corner card's lines and
// the ring's centre lines.
void TestNoticeViews::downloadDetails_data()
{
    QTest::addColumn<int>("downloads");
    QTest::addColumn<bool>("withStats");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("ring");
    QTest::newRow("one, no statistics") << 1 << false
                                        << QStringList{QStringLiteral("Downloading..."), QStringLiteral("45%")}
                                        << QStringList{QStringLiteral("45%")};
    // From stats(48800, 253600, 5120, 12): 12 s elapsed, and (253600 − 48800) / 5120 = 40 s
    // remaining. The ring shows 5120 / 1024 = "5.0 kB/s" instead of the percentage.
    QTest::newRow("one, statistics") << 1 << true
                                     << QStringList{QStringLiteral("Downloading..."), QStringLiteral("Elapsed: 00:12"),
                                                    QStringLiteral("Remaining: 00:40")}
                                     << QStringList{QStringLiteral("5.0 kB/s")};
    // With two downloads the ring shows position "1/2", and the card adds a total count.
    QTest::newRow("two") << 2 << false
                         << QStringList{QStringLiteral("Downloading..."), QStringLiteral("45%"),
                                        QStringLiteral("2 tasks total")}
                         << QStringList{QStringLiteral("1/2"), QStringLiteral("45%")};
}

void TestNoticeViews::downloadDetails()
{
    QFETCH(int, downloads);
    QFETCH(bool, withStats);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, ring);
    Fixture f;
    f.notices.showDownloading(QStringLiteral("download_photo_1_original"), f.t("downloading"), 0.0);
    if (downloads > 1)
        f.notices.showDownloading(QStringLiteral("download_photo_2_original"), f.t("downloading"), 0.0);
    std::optional<DownloadStats> stats;
    if (withStats)
        stats = f.stats(48'800, 253'600, 5120.0, 12);
    // Only the first download's progress is set. 0.456 truncates to "45%".
    f.notices.updateDownloadProgress(QStringLiteral("photo_1_original"), 0.456, stats);
    f.settle();
    QCOMPARE(f.floating->indicatorKind(), QStringLiteral("ring"));
    QCOMPARE(f.floating->texts(), texts);
    QCOMPARE(f.floating->progressRing()->centreTexts(), ring);
    QVERIFY(!draws(f.centre));
}

void TestNoticeViews::rightToLeftCardSitsAtTheLeftWithSpeedsInOrder_data()
{
    QTest::addColumn<bool>("switchedWhileShown");
    QTest::newRow("in Arabic from the start") << false;
    QTest::newRow("switched to Arabic while shown") << true;
}

// In Arabic the floating card takes the window's bottom left corner (its bottom
// right is the sidebar's), and the ring's speed still reads "800 B/s".
void TestNoticeViews::rightToLeftCardSitsAtTheLeftWithSpeedsInOrder()
{
    QFETCH(bool, switchedWhileShown);
    // Restores left-to-right layout even when a failed check leaves the test early, since the
    // layout direction is application-wide.
    const auto restore = qScopeGuard([] { qApp->setLayoutDirection(Qt::LeftToRight); });
    Fixture f;
    // Switches both the texts and the application's layout direction, either before the notice
    // appears or while it is shown.
    const auto toArabic = [&f] {
        f.localization.setLanguage(SupportedLanguage::arabic);
        qApp->setLayoutDirection(Qt::RightToLeft);
    };
    if (!switchedWhileShown)
        toArabic();
    f.notices.showDownloading(QStringLiteral("download_photo_1_original"), f.t("downloading"), 0.0);
    f.notices.updateDownloadProgress(QStringLiteral("photo_1_original"), 0.3, f.stats(300, 1000, 800.0, 2));
    f.settle();
    const auto cardOnScreen = [&f] {
        auto* frame = f.floating->findChild<NoticeCardFrame*>();
        // The frame's origin is mapped into window coordinates, and its shadow margins are
        // removed, leaving only the card's drawn rectangle.
        return QRect(frame->mapTo(&f.window, QPoint(0, 0)), frame->size()).marginsRemoved(frame->shadowMargins());
    };
    if (switchedWhileShown) {
        // Before the switch the card hugs the right edge. QRect::right() is left + width − 1,
        // hence the − 1.
        QCOMPARE(cardOnScreen().right(), f.window.width() - GlobalFloatingNotification::EdgeDistance - 1);
        toArabic();
        f.settle();
    }
    // After settling in right-to-left mode, the card keeps the same EdgeDistance from the left and
    // bottom edges.
    QCOMPARE(cardOnScreen().left(), GlobalFloatingNotification::EdgeDistance);
    QCOMPARE(cardOnScreen().bottom(), f.window.height() - GlobalFloatingNotification::EdgeDistance - 1);

    const QString speed = f.floating->progressRing()->centreTexts().constFirst();
    // Read from the right: the number first, then "bytes per second", in Arabic digits.
    QCOMPARE(test::shownLeftToRight(speed), QStringLiteral("\u062B/\u062A\u064A\u0627\u0628 \u0668\u0660\u0660"));
}

// The centre card tells the setting; the corner does not repeat it, nor the
// download the setting waits for. A window without a centre layer shows the
// setting in its corner, with the orange spinner.
void TestNoticeViews::settingWallpaperShowsOnceInTheCentre()
{
    // While a centre layer exists, the setting shows there and the corner stays empty.
    Fixture f;
    f.notices.showSettingWallpaper(QStringLiteral("Setting wallpaper, please wait..."));
    f.settle();
    QVERIFY(draws(f.centre));
    QVERIFY(f.centre->showsSpinner());
    QVERIFY(!f.centre->progressRing());
    // Once the setting has a progress value, the centre swaps its spinner for a ring. The
    // percentage comes first and the message under it.
    f.notices.updateSettingWallpaper(0.3);
    f.notices.showDownloading(QStringLiteral("download_photo_2_large2x"), f.t("downloading_photo"), 0.3);
    f.settle();
    QVERIFY(!f.centre->showsSpinner());
    QVERIFY(f.centre->progressRing());
    QCOMPARE(f.centre->texts(),
             (QStringList{QStringLiteral("30%"), QStringLiteral("Setting wallpaper, please wait...")}));
    QVERIFY(!draws(f.floating));
    // The corner reports no covered area while it has nothing to show.
    QVERIFY(f.floating->coveredArea().isEmpty());
    QVERIFY(f.centre->geometry() == f.window.rect());

    // The centre layer is replaced by one under a separate widget that is never shown, so this
    // window has no centre layer of its own.
    delete f.centre;
    f.centre = new WallpaperSettingOverlay(f.notices, new QWidget); // elsewhere
    // The corner is asked to re-evaluate now that its window has lost its centre layer.
    f.floating->refresh();
    f.settle();
    QCOMPARE(f.floating->indicatorKind(), QStringLiteral("spinner"));
    QCOMPARE(f.floating->spinnerTint(), Palette::orange());
    // Deleting the parent widget also deletes the centre layer. The pointer is cleared so nothing
    // uses it afterward.
    delete f.centre->parentWidget();
    f.centre = nullptr;
}

// A sheet with notice layers of its own over the window: the notice shows in the
// sheet only, and in the window again once the sheet has gone.
void TestNoticeViews::onlyTheWindowShownLastShowsTheNotice()
{
    Fixture f;
    f.notices.showError(QStringLiteral("Download failed"));
    f.settle();
    QVERIFY(draws(f.floating));
    // A Qt::Dialog child is a separate window, with its own pair of layers on the same manager.
    auto* sheet = new QWidget(&f.window, Qt::Dialog);
    sheet->resize(400, 300);
    auto* sheetCard = new GlobalFloatingNotification(f.notices, sheet);
    auto* sheetCentre = new WallpaperSettingOverlay(f.notices, sheet);
    sheet->show();
    // The sheet must be exposed before it counts as the window shown last. Its transitions are
    // then ended, since settle only ends the main window's.
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    sheetCard->finishTransition();
    sheetCentre->finishTransition();
    f.settle();
    QVERIFY(draws(sheetCard));
    QVERIFY(!draws(f.floating));
    QVERIFY(!draws(f.centre));

    // A new notice while the sheet shows: the sheet tells it, the window does not.
    f.notices.showSuccess(QStringLiteral("Wallpaper set"));
    f.settle();
    // The success arrives while the sheet is up, and the main window's corner stays empty.
    QVERIFY(!draws(f.floating));
    sheet->hide();
    f.settle();
    QVERIFY(draws(f.floating));
    // After the sheet hides, the main window's corner draws again and shows the error text.
    QCOMPARE(f.floating->texts(), QStringList{QStringLiteral("Download failed")});
    delete sheet;
}

// While the setting waits for a download the centre card offers Cancel, which asks
// whoever waits to end it; a setting that cannot be ended offers nothing.
void TestNoticeViews::waitingForADownloadOffersCancel()
{
    Fixture f;
    // Counts emissions of the cancel request. Clicking Cancel must emit it exactly once.
    QSignalSpy asked(&f.notices, &GlobalNotificationManager::settingWallpaperCancelRequested);
    // The second argument marks the setting as one that can be cancelled.
    f.notices.showSettingWallpaper(f.t("downloading_will_set_as_wallpaper"), true);
    f.notices.updateSettingWallpaper(0.2);
    f.settle();
    QAbstractButton* cancel = f.centre->cancelButton();
    QVERIFY(cancel->isVisible());
    QCOMPARE(cancel->text(), f.t("cancel"));
    // The button's bottom right corner must lie inside the centre layer, so the button is not
    // clipped.
    QVERIFY(f.centre->rect().contains(cancel->mapTo(f.centre, cancel->rect().bottomRight())));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(asked.size(), 1);

    f.notices.showSettingWallpaper(f.t("download_complete_setting_wallpaper"));
    f.settle();
    QVERIFY(f.centre->isCardShown());
    // The setting without the flag keeps its card but hides the same Cancel button.
    QVERIFY(!cancel->isVisible());
}

// The very first card, built while nothing of it was ever shown, has room for each
// of its parts: none is squeezed below its own height or drawn over another.
void TestNoticeViews::firstCardMakesRoomForEachPart_data()
{
    QTest::addColumn<bool>("cancellable");
    QTest::newRow("setting") << false;
    QTest::newRow("waiting for a download") << true;
}

void TestNoticeViews::firstCardMakesRoomForEachPart()
{
    QFETCH(bool, cancellable);
    Fixture f;
    // Korean texts are used for this check.
    f.localization.setLanguage(*LocalizationManager::fromCode(QStringLiteral("ko")));
    // As the main window does: the layers are made apart and then put into the window.
    delete f.floating;
    // The layers made by the fixture are replaced by parentless ones, which are then reparented
    // and shown.
    delete f.centre;
    f.floating = new GlobalFloatingNotification(f.notices, nullptr);
    f.centre = new WallpaperSettingOverlay(f.notices, nullptr);
    for (QWidget* layer : {static_cast<QWidget*>(f.floating), static_cast<QWidget*>(f.centre)}) {
        layer->setParent(&f.window);
        layer->show();
    }
    // The download's own notice comes first, so the centre card comes at once, unanimated.
    f.notices.showDownloading(QStringLiteral("download_photo_2_large2x"), f.t("downloading_photo"), 0.0);
    f.settle();
    f.notices.showSettingWallpaper(f.t("downloading_will_set_as_wallpaper"), cancellable);
    // This settle lets the setting card take the centre, after the download notice has already
    // settled.
    f.settle();
    // The setting shows in the centre alone.
    QVERIFY(!draws(f.floating));
    // Each visible direct child of the card frame must be at least its minimum height, lie inside
    // cardRect, and not overlap any part checked before it.
    for (const NoticeOverlay* layer : {static_cast<NoticeOverlay*>(f.centre)}) {
        const NoticeCardFrame* frame = layer->findChild<NoticeCardFrame*>();
        QVERIFY(frame && frame->isVisible());
        QList<QRect> taken;
        for (QWidget* part : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!part->isVisible())
                continue;
            const QString name = QString::fromLatin1(part->metaObject()->className());
            QVERIFY2(part->height() >= part->minimumSizeHint().height(), qPrintable(name));
            QVERIFY2(frame->cardRect().contains(part->geometry()), qPrintable(name));
            for (const QRect& other : std::as_const(taken))
                QVERIFY2(!other.intersects(part->geometry()), qPrintable(name));
            taken << part->geometry();
        }
        // At least two visible parts must have been checked, so the test cannot pass on an empty
        // card.
        QVERIFY(taken.size() >= 2);
    }
}

void TestNoticeViews::errorTakesOverAndCentreCardReturnsAfterIt()
{
    Fixture f;
    f.notices.showSettingWallpaper(QStringLiteral("Setting"));
    f.settle();
    f.notices.showError(QStringLiteral("Download failed"));
    // Only runPending is called, not settle, so the state is read before any transition is ended.
    f.clock.runPending();
    // The centre stays busy, so the change is not animated.
    QVERIFY(!f.centre->isTransitionRunning());
    QVERIFY(!draws(f.centre));
    QCOMPARE(f.floating->indicatorKind(), QStringLiteral("warning"));
    QCOMPARE(f.floating->texts(), QStringList{QStringLiteral("Download failed")});
    // Once the error's display time has passed, the error goes and the centre card returns with
    // the setting text.
    f.clock.advance(GlobalNotificationManager::ErrorDisplayDuration);
    QVERIFY(draws(f.centre));
    QCOMPARE(f.centre->texts(), QStringList{QStringLiteral("Setting")});
    QVERIFY(!draws(f.floating));
}

void TestNoticeViews::successShowsDoneNotProgress()
{
    Fixture f;
    f.notices.showSuccess(QStringLiteral("Wallpaper set successfully"));
    f.settle();
    // A check mark and the message: no ring at its end, no "100%".
    QCOMPARE(f.floating->indicatorKind(), QStringLiteral("done"));
    QCOMPARE(f.floating->texts(), QStringList{QStringLiteral("Wallpaper set successfully")});
    QVERIFY(!f.floating->progressRing());
    // When the success time runs out, the card starts a leaving transition instead of vanishing.
    // Settle then ends it.
    f.clock.advance(GlobalNotificationManager::SuccessDisplayDuration);
    QVERIFY(f.floating->isTransitionRunning());
    f.settle();
    QVERIFY(!draws(f.floating));
}

void TestNoticeViews::cardSlidesInOnlyWhenTheCentreTurnsBusy()
{
    Fixture f;
    f.notices.showSearching(QStringLiteral("Searching"));
    // From empty to busy, the corner card slides in, so a transition is running right after the
    // queued work.
    f.clock.runPending();
    QVERIFY(f.floating->isTransitionRunning());
    QVERIFY(draws(f.floating));
    f.settle();
    QVERIFY(!f.floating->isTransitionRunning());

    // Busy to busy: the setting notice appears at once in the middle, and the
    // corner, which it covers, goes at once.
    f.notices.showSettingWallpaper(QStringLiteral("Setting"));
    f.clock.runPending();
    QVERIFY(!f.centre->isTransitionRunning());
    QVERIFY(draws(f.centre));
    QVERIFY(!draws(f.floating));

    // Busy to empty: the card leaves with its transition, then hides.
    f.notices.hideSearching();
    f.notices.hideSettingWallpaper();
    f.clock.runPending();
    QVERIFY(f.centre->isTransitionRunning());
    QVERIFY(draws(f.centre));
    f.settle();
    QVERIFY(!draws(f.floating));
    QVERIFY(!draws(f.centre));
}

void TestNoticeViews::cardsFollowTheMotionSwitch()
{
    // Turns motion off for this test only. The destructor turns it back on even if a check leaves
    // early.
    struct MotionOff {
        MotionOff() { Motion::setEnabled(false); }
        ~MotionOff() { Motion::setEnabled(true); }
    } motionOff;
    Fixture f;
    f.notices.showSearching(QStringLiteral("Searching"));
    f.clock.runPending();
    // With motion off, the card appears and disappears with no transition at any step.
    QVERIFY(!f.floating->isTransitionRunning());
    QVERIFY(f.floating->isCardShown());
    f.notices.showSettingWallpaper(QStringLiteral("Setting"));
    f.notices.hideSearching();
    f.notices.hideSettingWallpaper();
    f.clock.runPending();
    QVERIFY(!f.floating->isTransitionRunning() && !f.centre->isTransitionRunning());
    QVERIFY(!draws(f.floating));
    QVERIFY(!draws(f.centre));
}

void TestNoticeViews::layersFollowTheirParentAndStayOnTop()
{
    Fixture f;
    f.notices.showSettingWallpaper(QStringLiteral("Setting"));
    f.settle();
    auto* later = new QLabel(QStringLiteral("added later"), &f.window);
    later->show();
    QCoreApplication::processEvents();
    // The child list's order is the stacking order, and later children are drawn on top.
    const QObjectList children = f.window.children();
    const auto indexOf = [&](QObject* o) { return children.indexOf(o); };
    // A widget added after the layers still sits below them, and the centre layer stays above the
    // corner one.
    QVERIFY(indexOf(later) < indexOf(f.floating));
    QVERIFY(indexOf(f.floating) < indexOf(f.centre));

    // Both layers follow the window's new size and keep filling it.
    f.window.resize(900, 600);
    QCoreApplication::processEvents();
    QCOMPARE(f.floating->geometry(), QRect(0, 0, 900, 600));
    QCOMPARE(f.centre->geometry(), QRect(0, 0, 900, 600));
    f.notices.showSearching(QStringLiteral("Searching"));
    f.notices.hideSettingWallpaper();
    f.settle();
    // The card keeps 24 pixels from the right and bottom edges.
    auto* frame = f.floating->findChild<NoticeCardFrame*>();
    QVERIFY(frame);
    const QRect card = frame->cardRect().translated(frame->pos());
    // cardRect is in frame coordinates, so it is moved by the frame's position. right() + 1 is the
    // card's outer edge: 900 − EdgeDistance.
    QCOMPARE(card.right() + 1, 900 - GlobalFloatingNotification::EdgeDistance);
    QCOMPARE(card.bottom() + 1, 600 - GlobalFloatingNotification::EdgeDistance);
}

void TestNoticeViews::layerMadeApartJoinsItsParentLater()
{
    Fixture f;
    // This layer has no parent while the notice is posted and settled. Its transition is ended
    // directly, since settle only reaches the window's children.
    auto* layer = new GlobalFloatingNotification(f.notices, nullptr);
    const QString message = QStringLiteral("Loading wallpapers from a long list of places, please wait...");
    f.notices.showSearching(message);
    f.settle();
    layer->finishTransition();
    layer->setParent(&f.window);
    layer->show();
    QCoreApplication::processEvents();
    // After reparenting and showing, the layer takes the window's full rectangle, and it stays
    // below the centre layer.
    QCOMPARE(layer->geometry(), f.window.rect());
    const QObjectList children = f.window.children();
    QVERIFY(children.indexOf(layer) < children.indexOf(f.centre));

    auto* frame = layer->findChild<NoticeCardFrame*>();
    const QRect card = frame->cardRect().translated(frame->pos());
    QCOMPARE(card.right() + 1, f.window.width() - GlobalFloatingNotification::EdgeDistance);
    // Finds the label that holds the whole message, so its width can be checked.
    QLabel* label = nullptr;
    for (QLabel* candidate : frame->findChildren<QLabel*>())
        if (candidate->text() == message)
            label = candidate;
    QVERIFY(label);
    // On one line, now that there is room for it.
    QCOMPARE(label->width(), label->fontMetrics().horizontalAdvance(message) + 2);
}

void TestNoticeViews::screenshots_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Simplified Chinese") << QStringLiteral("zh-Hans");
    QTest::newRow("Korean") << QStringLiteral("ko");
}

void TestNoticeViews::screenshots()
{
    QFETCH(QString, language);
    Fixture f;
    // The language code must exist, since the optional from fromCode is dereferenced without a
    // check.
    f.localization.setLanguage(*LocalizationManager::fromCode(language));
    const QString folder = muralis::test::outputFolder();
    // Each save settles first, so the grab shows the finished card and not a transition.
    const auto save = [&](const QString& state) {
        f.settle();
        const QString path = QDir(folder).filePath(QStringLiteral("notice-%1-%2.png").arg(state, language));
        QVERIFY(f.window.grab().save(path));
    };

    f.notices.showSearching(f.t("loading_wallpapers"));
    save(QStringLiteral("searching"));
    // Each state is hidden before the next one, so every picture shows a single notice.
    f.notices.hideSearching();

    f.notices.showDownloading(QStringLiteral("download_photo_1_original"), f.t("downloading"), 0.0);
    f.notices.showDownloading(QStringLiteral("download_video_2_large"), f.t("downloading"), 0.0);
    f.notices.updateDownloadProgress(QStringLiteral("photo_1_original"), 0.456,
                                     f.stats(1'160'000, 2'540'000, 98'304.0, 75));
    save(QStringLiteral("downloading"));
    f.notices.hideDownloading(QStringLiteral("photo_1_original"));
    f.notices.hideDownloading(QStringLiteral("video_2_large"));

    f.notices.showSettingWallpaper(f.t("downloading_will_set_as_wallpaper"), true);
    f.notices.updateSettingWallpaper(0.3);
    save(QStringLiteral("setting-wallpaper"));
    f.notices.hideSettingWallpaper();

    f.notices.showSuccess(f.t("wallpaper_set_success"));
    save(QStringLiteral("success"));
    // The success expires before the error is posted, so the error's picture shows only the error.
    f.clock.advance(GlobalNotificationManager::SuccessDisplayDuration);

    f.notices.showError(f.t("download_failed") + QStringLiteral(": HTTP 404"));
    save(QStringLiteral("error"));
}

MURALIS_TEST_MAIN(TestNoticeViews)

} // namespace tst_noticeviews

#include "tst_noticeviews.moc"
