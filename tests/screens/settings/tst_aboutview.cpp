/*
 * Tests the about page: how its card grid picks columns for a width and mirrors right to left, the
 * header, terms and contact texts, and the update card's states as the update checker asks the
 * rig's HTTP server for a body built by answer(). AboutRig makes the page in the rig's window,
 * routes the check path to a chosen body, and offers helpers that pump events until a check ends
 * and count requests to the check path. Time moves only through the rig's scheduler. Language and
 * layout direction are changed under scope guards that restore English and left to right.
 */
#include "catalog/UpdateManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/BorderedButton.h"
#include "kit/Motion.h"
#include "screens/settings/AboutCardGrid.h"
#include "screens/settings/AboutCardView.h"
#include "screens/settings/AboutUpdateCard.h"
#include "screens/settings/AboutView.h"
#include "screens/settings/SettingsScreensKit.h"
#include "screens/settings/UpdateSettingsView.h"
#include "support/NoticeChecks.h"
#include "support/RightToLeftText.h"
#include "support/ServicesRig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>

namespace tst_aboutview {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

// Path of the update check. serve() routes it, and checkRequests() counts requests to it.
const QString kCheckPath = QStringLiteral("/app/update/check.php");

// Builds the JSON body of an update answer. Version, notes and download address vary by test,
// while the release date and file size stay fixed so the date and size tests can compare against
// them.
QByteArray answer(const QString& version, const QString& notes = QStringLiteral("Faster thumbnails"),
                  const QString& downloadUrl = QStringLiteral("https://example.org/muralis/download"))
{
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version},
                                     {QStringLiteral("download_url"), downloadUrl},
                                     {QStringLiteral("release_notes"), notes},
                                     {QStringLiteral("release_date"), QStringLiteral("2026-12-01")},
                                     {QStringLiteral("file_size"), QStringLiteral("24 MB")}})
        .toJson();
}

// The about page in the rig's window, with the local server as the update service.
struct AboutRig : ServicesRig {
    // configure is handed on to ServicesRig. Tests use it to clear the service base or to set the
    // contact fields.
    explicit AboutRig(const std::function<void(AppConfig&)>& configure = {}) : ServicesRig(configure) {}
    // Set by open() and null until then, so card() and any page access must come after open().
    AboutView* page = nullptr;

    // Each call sets the route for the check path again. failedCheckReturnsToTheIdleLook relies on
    // this to switch a later check to a 500 answer.
    void serve(const QByteArray& body, int status = 200)
    {
        server.route("GET", kCheckPath, HttpResponse::json(body, status));
    }
    AboutView& open(QSize size = QSize(1100, 820))
    {
        // open() makes the page with the rig's context, and show() places it in the host window at
        // the given size.
        page = new AboutView(context);
        return show(page, size);
    }
    UpdateManager& updates() { return app().updates(); }
    // Runs one check of the update checker to its end.
    bool checkOnce()
    {
        // The spy is made before the check starts, so a checkFinished sent at once is still
        // counted.
        QSignalSpy finished(&updates(), &UpdateManager::checkFinished);
        updates().checkForUpdates();
        // Returns false if pumpUntil gives up before checkFinished arrives. Callers wrap the
        // result in QVERIFY.
        return pumpUntil([&] { return finished.count() > 0; });
    }
    bool checkEnded()
    {
        // Holds at once when no check is running, so it only proves an ending where a check is
        // known to have begun.
        return pumpUntil([&] { return !updates().isCheckingUpdate(); });
    }
    int checkRequests() const
    {
        // Only requests to the check path are counted, and each comparison adds 0 or 1.
        int count = 0;
        for (const HttpRequest& request : server.requests())
            count += request.path == kCheckPath;
        return count;
    }
    // Dereferences page, so open() must have run.
    AboutUpdateCard& card() { return *page->updateCardContent(); }
};

} // namespace

// Each test builds its own AboutRig, so services, settings and the server start fresh for every
// test.
class TestAboutView : public QObject {
    Q_OBJECT
private slots:
    // Motion is switched off once, before any page is made, for all tests in this class.
    void initTestCase() { Motion::setEnabled(false); }
    void columnsFollowTheWidth_data();
    void columnsFollowTheWidth();
    void cardsFillTheGridRowByRow_data();
    void cardsFillTheGridRowByRow();
    void showsTheHeaderTermsAndFooter();
    void arabicReadsRightToLeftInItsOwnDigits();
    void releaseDateAndSizeInTheLanguagesForm_data();
    void releaseDateAndSizeInTheLanguagesForm();
    void automaticCheckOnShowing_data();
    void automaticCheckOnShowing();
    void checkShowsCheckingThenTheNewVersion();
    void olderAnswerShowsNotesWithoutTheBlock();
    void failedCheckReturnsToTheIdleLook();
    void checkWithoutAServiceSaysItIsNotAvailable();
    void releaseNotesArePlainText();
    void downloadOpensOnlyWebPages_data();
    void downloadOpensOnlyWebPages();
    void contactRowsFollowTheConfiguration_data();
    void contactRowsFollowTheConfiguration();
    void settingsButtonOpensTheSheet();
    void screenshots();
};

void TestAboutView::columnsFollowTheWidth_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<qreal>("columnWidth");
    // A = width - 80; n = A / 620 (at least 2); c = min((A - (n - 1) * 20) / n, 900).
    QTest::newRow("narrow: still two") << 700.0 << 2 << 300.0;
    // 1100 gives A = 1020. 1020 / 620 gives n = 1, which is raised to 2. Then c = (1020 - 20) / 2
    // = 500.
    QTest::newRow("the main window's page") << 1100.0 << 2 << 500.0;
    QTest::newRow("A 1820: two of 900") << 1900.0 << 2 << 900.0;
    // A = 1859 still gives n = 2, and (1859 - 20) / 2 = 919.5 is capped at 900.
    QTest::newRow("A 1859: two, capped") << 1939.0 << 2 << 900.0;
    // A = 1860 is three times 620, so n = 3 and c = (1860 - 40) / 3 = 1820 / 3.
    QTest::newRow("A 1860: three") << 1940.0 << 3 << 1820.0 / 3;
    // Just under four times 620, n stays 3, and (2479 - 40) / 3 is below the cap.
    QTest::newRow("A 2479: three") << 2559.0 << 3 << (2479.0 - 40) / 3;
    // A = 2480 gives n = 4 and c = (2480 - 60) / 4 = 605.
    QTest::newRow("A 2480: four") << 2560.0 << 4 << 605.0;
    // Here A = -30. The count still falls back to two, and the width is held at 0 rather than
    // going negative.
    QTest::newRow("no room") << 50.0 << 2 << 0.0;
}

void TestAboutView::columnsFollowTheWidth()
{
    QFETCH(qreal, width);
    QFETCH(int, count);
    QFETCH(qreal, columnWidth);
    // columnsFor depends only on the width, so it is checked without building a page.
    const AboutCardGrid::Columns columns = AboutCardGrid::columnsFor(width);
    QCOMPARE(columns.count, count);
    QCOMPARE(columns.width, columnWidth);
}

void TestAboutView::cardsFillTheGridRowByRow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("columns");
    QTest::newRow("two columns") << QSize(1100, 900) << 2;
    QTest::newRow("three columns") << QSize(1960, 1000) << 3;
}

void TestAboutView::cardsFillTheGridRowByRow()
{
    QFETCH(QSize, size);
    QFETCH(int, columns);
    AboutRig rig;
    AboutView& page = rig.open(size);
    // The grid follows the scroll area's viewport, so the expected columns are computed from the
    // viewport width, not the window's.
    const int viewport = page.scrollArea()->viewport()->width();
    QCOMPARE(page.cardGrid()->columns(), AboutCardGrid::columnsFor(viewport));
    QCOMPARE(page.cardGrid()->columns().count, columns);
    const int width = int(page.cardGrid()->columns().width);
    const QRect terms = page.termsCard()->geometry();
    const QRect update = page.updateCard()->geometry();
    const QRect contact = page.contactCard()->geometry();
    for (const QRect& card : {terms, update, contact})
        QCOMPARE(card.width(), width);
    // QRect::right() is left + width - 1, so the free gap between two cards is the next left -
    // right - 1.
    QCOMPARE(update.left() - terms.right() - 1, AboutCardGrid::Spacing);
    // One pixel of rounding is allowed between the two centres.
    QVERIFY(std::abs(terms.center().y() - update.center().y()) <= 1); // centred in one row
    if (columns == 2) {
        // The contact card alone in the second row, under the terms card.
        QCOMPARE(contact.left(), terms.left());
        QVERIFY(contact.top() >= std::max(terms.bottom(), update.bottom()) + AboutCardGrid::Spacing);
        // At two columns the update card's content is stacked, and at three columns it is not.
        QVERIFY(page.updateCardContent()->isStacked());
    } else {
        QCOMPARE(contact.left() - update.right() - 1, AboutCardGrid::Spacing);
        QVERIFY(!page.updateCardContent()->isStacked());
    }
    // The grid is centred between the 40 margins and nothing spills out of a card.
    const int left = terms.left();
    // Space right of the last card in the first row: the update card at two columns, the contact
    // card at three.
    const int right = page.cardGrid()->width() - (columns == 2 ? update.right() : contact.right()) - 1;
    QVERIFY(std::abs(left - right) <= 1);
    // Each card's content must end inside the card's height, so no text is clipped at the bottom.
    for (AboutCardView* card : {page.termsCard(), page.updateCard(), page.contactCard()})
        QVERIFY2(card->content()->geometry().bottom() < card->height(), qPrintable(card->objectName()));

    // Right to left, the grid is mirrored: a row's first card at the right.
    page.setLayoutDirection(Qt::RightToLeft);
    // Mirroring maps a left-to-right rectangle to left = gridWidth - right - 1, and each card
    // keeps its top.
    const int gridWidth = page.cardGrid()->width();
    const std::pair<AboutCardView*, QRect> before[]
        = {{page.termsCard(), terms}, {page.updateCard(), update}, {page.contactCard(), contact}};
    for (const auto& [card, was] : before) {
        QCOMPARE(card->geometry().left(), gridWidth - was.right() - 1);
        QCOMPARE(card->geometry().top(), was.top());
    }
}

void TestAboutView::showsTheHeaderTermsAndFooter()
{
    AboutRig rig;
    AboutView& page = rig.open();
    QCOMPARE(page.titleLabel()->text(), QStringLiteral("Muralis Dynamic Wallpaper V1.0.0"));
    const QStringList texts = visibleTexts(&page);
    for (const char* text : {"Muralis, classical elegance, light up your screen!", "Terms of Use", "Updates",
                             "Contact Information", "Wallpapers come from free resources such as Pexels",
                             "Built with open-source software", "Current Version: 1.0.0", "Last Checked: Never",
                             "What's New", "No update information yet", "Thank you for using our app!"})
        QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
    // The terms card holds exactly six labels, so adding or removing a term changes this count.
    QCOMPARE(page.termsCard()->content()->findChildren<QLabel*>().size(), 6);
    // No credit line configured: none shown.
    QVERIFY(!page.creditLabel()->isVisible());
}

void TestAboutView::automaticCheckOnShowing_data()
{
    QTest::addColumn<bool>("autoCheck");
    QTest::addColumn<int>("daysSinceLastCheck"); // -1: never checked
    QTest::addColumn<bool>("checks");
    QTest::newRow("switch off") << false << -1 << false;
    QTest::newRow("never checked") << true << -1 << true;
    QTest::newRow("checked a day ago: not due") << true << 1 << false;
    QTest::newRow("checked six days ago: not due") << true << 6 << false;
    // Eight days past is due and six days is not, so the check interval lies between them.
    QTest::newRow("checked eight days ago: due") << true << 8 << true;
    QTest::newRow("switch off, due") << false << 8 << false;
}

void TestAboutView::automaticCheckOnShowing()
{
    QFETCH(bool, autoCheck);
    QFETCH(int, daysSinceLastCheck);
    QFETCH(bool, checks);
    AboutRig rig;
    rig.serve(answer(QStringLiteral("1.0.0")));
    // A real check is made first and the clock then moves forward by the given days, so the last
    // check is that old when the page opens.
    if (daysSinceLastCheck >= 0) {
        QVERIFY(rig.checkOnce());
        rig.scheduler.advance(std::chrono::hours(24 * daysSinceLastCheck));
    }
    rig.app().settings().setAutoCheckUpdate(autoCheck);
    // Requests of that earlier check are forgotten, so only a check started by showing is counted.
    rig.server.clearRequests();

    rig.open();
    // A check due on showing has already begun when open() returns.
    QCOMPARE(rig.updates().isCheckingUpdate(), checks);
    rig.scheduler.advance(1s);
    if (checks) {
        QVERIFY(rig.server.waitForRequests(1));
        QVERIFY(rig.checkEnded());
    } else {
        // None started: a check is under way from its request until its answer.
        QVERIFY(!rig.updates().isCheckingUpdate());
    }
    // At most one request: showing starts one check or none.
    QCOMPARE(rig.checkRequests(), checks ? 1 : 0);
}

// In Arabic the title and subtitle, which begin with the Latin "Muralis", read right
// to left as plain labels show them, and the date of the last check is written in
// the digits of the version and the release date beside it.
void TestAboutView::arabicReadsRightToLeftInItsOwnDigits()
{
    AboutRig rig;
    rig.app().localization().setLanguage(SupportedLanguage::arabic);
    // The direction is set on the whole application, so the guard must reset it or later tests
    // would run right to left.
    qApp->setLayoutDirection(Qt::RightToLeft);
    const auto restore = qScopeGuard([&rig] {
        rig.app().localization().setLanguage(SupportedLanguage::english);
        qApp->setLayoutDirection(Qt::LeftToRight);
    });
    rig.serve(answer(QStringLiteral("9.9.9")));
    AboutView& page = rig.open();
    // 9.9.9 is newer than the version shown in the title, so the check ends with the new version
    // block visible.
    QVERIFY(rig.checkEnded());
    QVERIFY(rig.card().newVersionBlock()->isVisible());

    // shownLeftToRight gives the visual order, so in a right to left title the version stands at
    // the left and the Latin name at the right end.
    const QString title = shownLeftToRight(page.titleLabel()->text(), Qt::LayoutDirectionAuto);
    QVERIFY2(title.startsWith(QStringLiteral("1.0.0 ")) && title.endsWith(QStringLiteral("Muralis")),
             qPrintable(title));
    QLabel* subtitle = nullptr;
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->text() == L(QStringLiteral("app_subtitle")))
            subtitle = label;
    QVERIFY(subtitle);
    const QString shown = shownLeftToRight(subtitle->text(), Qt::LayoutDirectionAuto);
    // The subtitle's trailing '!' lands at the visual left once the text runs right to left.
    QVERIFY2(shown.startsWith(u'!') && shown.endsWith(QStringLiteral("Muralis")), qPrintable(shown));

    // The dates and the size are written in the language's own digits, one kind in all of them.
    const QLocale arabic = LocalizationManager::locale(SupportedLanguage::arabic);
    const QString lastCheck = rig.card().lastCheckLabel()->text();
    // The year is formatted by the Arabic locale with its group separator removed, as a year is
    // written without one.
    QVERIFY2(lastCheck.contains(arabic.toString(QDate::currentDate().year()).remove(arabic.groupSeparator())),
             qPrintable(lastCheck));
    const QString release = rig.card().releaseDateLabel()->text();
    QVERIFY2(release.contains(arabic.toString(2026).remove(arabic.groupSeparator())), qPrintable(release));
    for (const QString& text : {lastCheck, release, rig.card().fileSizeLabel()->text()})
        for (QChar c : text)
            QVERIFY2(!c.isDigit() || c.unicode() >= 0x0660, qPrintable(text));
    saveScreenshot(&page, QStringLiteral("about-ar"));
}

void TestAboutView::releaseDateAndSizeInTheLanguagesForm_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("size");
    QTest::newRow("English") << SupportedLanguage::english << "Dec 1, 2026"
                             << "24.0 MB";
    QTest::newRow("Spanish") << SupportedLanguage::spanish << "1 dic 2026"
                             << "24,0 MB";
    QTest::newRow("Thai, in the Buddhist era as its last check")
        << SupportedLanguage::thai << QString::fromUtf8("1 ธ.ค. 2569") << "24.0 MB";
    QTest::newRow("Traditional Chinese") << SupportedLanguage::traditionalChinese << QString::fromUtf8("2026年12月1日")
                                         << "24.0 MB";
    QTest::newRow("German") << SupportedLanguage::german << "01.12.2026"
                            << "24,0 MB";
}

// The service's "2026-12-01" and "24 MB" are shown as the language writes a date
// and a size, as the last check's date beside them is.
void TestAboutView::releaseDateAndSizeInTheLanguagesForm()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(QString, date);
    QFETCH(QString, size);
    AboutRig rig;
    rig.app().localization().setLanguage(language);
    // Restores English even when a check in between fails, so the language does not carry into
    // later tests.
    const auto restore = qScopeGuard([&rig] { rig.app().localization().setLanguage(SupportedLanguage::english); });
    rig.serve(answer(QStringLiteral("9.9.9")));
    rig.open();
    QVERIFY(rig.checkEnded());
    // The date and the size are one piece each: their spaces do not break.
    QCOMPARE(rig.card().releaseDateLabel()->text(),
             labelledValue(L(QStringLiteral("release_date")), QString(date).replace(u' ', QChar(0x00A0))));
    QCOMPARE(rig.card().fileSizeLabel()->text(),
             labelledValue(L(QStringLiteral("file_size")), QString(size).replace(u' ', QChar(0x00A0))));
}

void TestAboutView::checkShowsCheckingThenTheNewVersion()
{
    AboutRig rig;
    // Automatic checks are off here, so only the click starts a check.
    rig.app().settings().setAutoCheckUpdate(false);
    rig.serve(answer(QStringLiteral("9.9.9"), QStringLiteral("New drifting backgrounds")));
    // The server holds its answers until releaseAll(), which keeps the check busy while its state
    // is asserted.
    rig.server.setHolding(true);
    rig.open();
    AboutUpdateCard& card = rig.card();
    QVERIFY(card.checkButton()->isEnabled());
    QCOMPARE(card.checkButton()->text(), QStringLiteral("Check for Updates"));
    QVERIFY(!card.newVersionBlock()->isVisible());

    QTest::mouseClick(card.checkButton(), Qt::LeftButton);
    QVERIFY(rig.server.waitForRequests(1));
    // Busy, and still where the keyboard may be: a second press asks nothing more.
    QVERIFY(card.checkButton()->isEnabled());
    QVERIFY(card.checkButton()->isBusy());
    // The request count is taken now, so the second click can be shown to add none.
    const qsizetype asked = rig.server.requests().size();
    QTest::mouseClick(card.checkButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(rig.server.requests().size(), asked);
    QCOMPARE(card.checkButton()->text(), QStringLiteral("Checking..."));
    QVERIFY(card.notesPlaceholderLabel()->isVisible());

    // Showing the page again while that check runs starts another one: it is still due.
    rig.app().settings().setAutoCheckUpdate(true);
    rig.page->hide();
    rig.page->show();
    // A second request shows that the new showing started its own check while the first one was
    // still held.
    QVERIFY(rig.server.waitForRequests(2));
    rig.server.releaseAll();
    // releaseAll() sends both held answers, and the check must then end.
    QVERIFY(rig.checkEnded());

    QVERIFY(card.checkButton()->isEnabled());
    QVERIFY(!card.checkButton()->isBusy());
    QVERIFY(card.newVersionBlock()->isVisible());
    QCOMPARE(card.latestVersionLabel()->text(), QStringLiteral("New Version Available: 9.9.9"));
    // The fixed date and size from answer() come out in the English form, with no-break spaces.
    QCOMPARE(card.releaseDateLabel()->text(), QStringLiteral("Release Date: Dec\u00A01,\u00A02026"));
    QCOMPARE(card.fileSizeLabel()->text(), QStringLiteral("File Size: 24.0\u00A0MB"));
    QVERIFY(card.downloadButton()->isVisible());
    QCOMPARE(card.downloadButton()->text(), QStringLiteral("Download Update"));
    QCOMPARE(card.notesTitleLabel()->text(), QStringLiteral("Version 9.9.9"));
    QCOMPARE(card.notesLabel()->text(), QStringLiteral("New drifting backgrounds"));
    QVERIFY(!card.notesPlaceholderLabel()->isVisible());
    QVERIFY(!card.lastCheckLabel()->text().contains(QStringLiteral("Never")));

    // The block makes the card taller: the contact card below moves down with it.
    QTRY_VERIFY(rig.page->contactCard()->geometry().top()
                >= rig.page->updateCard()->geometry().bottom() + AboutCardGrid::Spacing);
}

void TestAboutView::olderAnswerShowsNotesWithoutTheBlock()
{
    AboutRig rig;
    // 0.9.0 is older than the running version, so the answer is kept and its notes shown, but no
    // download block appears.
    rig.serve(answer(QStringLiteral("0.9.0"), QStringLiteral("Older notes")));
    rig.open();
    QVERIFY(rig.checkEnded());
    QVERIFY(rig.updates().updateInfo().has_value());
    QVERIFY(!rig.card().newVersionBlock()->isVisible());
    QCOMPARE(rig.card().notesTitleLabel()->text(), QStringLiteral("Version 0.9.0"));
    QCOMPARE(rig.card().notesLabel()->text(), QStringLiteral("Older notes"));
    QVERIFY(rig.card().notesLabel()->isVisible());
}

void TestAboutView::failedCheckReturnsToTheIdleLook()
{
    AboutRig rig;
    rig.serve(answer(QStringLiteral("9.9.9")));
    // A successful check first records a last check date, and eight days later the next showing is
    // due again.
    QVERIFY(rig.checkOnce());
    rig.scheduler.advance(std::chrono::hours(24 * 8));
    // The date text is kept before the failing check, for comparison afterwards.
    const QString lastCheck = rig.updates().lastCheckDateText();
    // The next check gets status 500 with a body that is not JSON.
    rig.serve("server trouble", 500);
    rig.open();
    QVERIFY(rig.checkEnded());
    AboutUpdateCard& card = rig.card();
    QVERIFY(card.checkButton()->isEnabled());
    QVERIFY(!card.newVersionBlock()->isVisible());
    QVERIFY(card.notesPlaceholderLabel()->isVisible());
    // The failed check leaves the earlier date in place rather than replacing it.
    QCOMPARE(card.lastCheckLabel()->text(), QStringLiteral("Last Checked: ") + lastCheck);
}

void TestAboutView::releaseNotesArePlainText()
{
    AboutRig rig;
    const QString notes
        = QStringLiteral("<b>Bold</b> & <a href=\"https://evil.example\">link</a><img src=x>\nLine two");
    rig.serve(answer(QStringLiteral("<i>2.0</i>"), notes));
    rig.open();
    QVERIFY(rig.checkEnded());
    AboutUpdateCard& card = rig.card();
    for (QLabel* label :
         {card.notesLabel(), card.notesTitleLabel(), card.latestVersionLabel(), card.releaseDateLabel()})
        QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(card.notesLabel()->text(), notes);
    // The version from the answer goes into the notes title unchanged, tags included.
    QCOMPARE(card.notesTitleLabel()->text(), QStringLiteral("Version <i>2.0</i>"));
    QVERIFY(!card.notesLabel()->openExternalLinks());
}

void TestAboutView::checkWithoutAServiceSaysItIsNotAvailable()
{
    // Clearing serviceBase leaves the checker with no address to ask.
    AboutRig rig([](AppConfig& config) { config.serviceBase.clear(); });
    rig.open();
    rig.scheduler.runPending();
    QVERIFY(!rig.updates().isCheckingUpdate()); // nothing to ask on showing either
    QTest::mouseClick(rig.card().checkButton(), Qt::LeftButton);
    rig.scheduler.runPending();
    // The click yields exactly one error notice, the localized unavailable text, and no request
    // reaches the server.
    QCOMPARE(errorNotices(rig.app().notices()),
             QStringList{LocalizationManager::shared().localizedString(QStringLiteral("update_check_unavailable"))});
    QVERIFY(!rig.updates().isCheckingUpdate());
    QCOMPARE(rig.checkRequests(), 0);
}

void TestAboutView::downloadOpensOnlyWebPages_data()
{
    QTest::addColumn<QString>("downloadUrl");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("notice"); // the error notice that the page could not be opened
    QTest::newRow("https") << "https://example.org/muralis.deb" << true << true << false;
    QTest::newRow("http") << "http://example.org/muralis.deb" << true << true << false;
    // Only http and https addresses reach the opener. File, javascript, plain text and empty
    // values are dropped without any notice.
    QTest::newRow("file") << "file:///etc/passwd" << true << false << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << true << false << false;
    QTest::newRow("no address") << "not an address" << true << false << false;
    QTest::newRow("empty") << "" << true << false << false;
    // When the opener reports failure, one error notice about the page not opening appears.
    QTest::newRow("no browser") << "https://example.org/muralis.deb" << false << false << true;
}

void TestAboutView::downloadOpensOnlyWebPages()
{
    QFETCH(QString, downloadUrl);
    QFETCH(bool, browser);
    QFETCH(bool, opens);
    QFETCH(bool, notice);
    AboutRig rig;
    rig.urlOpener.fails = !browser;
    rig.serve(answer(QStringLiteral("9.9.9"), QStringLiteral("notes"), downloadUrl));
    rig.open();
    QVERIFY(rig.checkEnded());
    QVERIFY(rig.card().downloadButton()->isVisible());
    QTest::mouseClick(rig.card().downloadButton(), Qt::LeftButton);
    // The opener's record is read right after the click, before any scheduler work runs.
    QCOMPARE(rig.urlOpener.opened, opens ? QList<QUrl>{QUrl(downloadUrl)} : QList<QUrl>{});
    // Pending scheduler work is run before the notices are read.
    rig.scheduler.runPending();
    QCOMPARE(errorNotices(rig.app().notices()),
             notice
                 ? QStringList{LocalizationManager::shared().localizedString(QStringLiteral("update_page_open_failed"))}
                 : QStringList{});
}

void TestAboutView::contactRowsFollowTheConfiguration_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QString>("opened"); // empty: the web button is disabled
    QTest::newRow("all configured") << "hello@muralis.example"
                                    << "muralis.example"
                                    << "Made with care by the Muralis team"
                                    << "https://muralis.example/";
    QTest::newRow("nothing configured") << ""
                                        << ""
                                        << ""
                                        << "";
    // A host with a path or a scheme is rejected for the web button, while the label still shows
    // the configured text as is.
    QTest::newRow("host with a path is no host") << "a@b.example"
                                                 << "muralis.example/evil"
                                                 << ""
                                                 << "";
    QTest::newRow("host with a scheme is no host") << ""
                                                   << "javascript:alert(1)"
                                                   << ""
                                                   << "";
}

void TestAboutView::contactRowsFollowTheConfiguration()
{
    QFETCH(QString, email);
    QFETCH(QString, host);
    QFETCH(QString, credit);
    QFETCH(QString, opened);
    AboutRig rig([&](AppConfig& config) {
        config.contactEmail = email;
        config.websiteHost = host;
        config.creditLine = credit;
    });
    AboutView& page = rig.open();
    QCOMPARE(page.emailLabel()->text(), email);
    QCOMPARE(page.websiteLabel()->text(), host);
    QCOMPARE(page.creditLabel()->isVisible(), !credit.isEmpty());
    QCOMPARE(page.creditLabel()->text(), credit);

    QCOMPARE(page.copyEmailButton()->isEnabled(), !email.isEmpty());
    // The clipboard is seeded first, so a refused copy can be told apart from a copy of an empty
    // text.
    rig.clipboard.written = {QStringLiteral("what was there before")};
    QTest::mouseClick(page.copyEmailButton(), Qt::LeftButton);
    page.copyContactEmail(); // the action itself keeps an empty address off the clipboard too
    QCOMPARE(rig.clipboard.text(), email.isEmpty() ? QStringLiteral("what was there before") : email);

    QCOMPARE(page.visitWebsiteButton()->isEnabled(), !opened.isEmpty());
    QTest::mouseClick(page.visitWebsiteButton(), Qt::LeftButton);
    // The action is also called directly, past the button's enabled state.
    page.openWebsite();
    // A valid host opens twice, once from the click and once from the direct call. Otherwise
    // neither the disabled button nor the action opens anything.
    const QList<QUrl> expected = opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened), QUrl(opened)};
    QCOMPARE(rig.urlOpener.opened, expected);
}

void TestAboutView::settingsButtonOpensTheSheet()
{
    AboutRig rig;
    AboutView& page = rig.open();
    QVERIFY(!page.isShowingUpdateSettings());
    QTest::mouseClick(rig.card().settingsButton(), Qt::LeftButton);
    QVERIFY(page.isShowingUpdateSettings());
    // The sheet is handed to the context's sheet list, and it is the page's own update settings
    // sheet.
    QCOMPARE(rig.context.sheets.size(), 1);
    QCOMPARE(rig.context.sheets.first().data(), static_cast<QWidget*>(page.updateSettingsSheet()));
    QVERIFY(page.updateSettingsSheet()->isVisible());
    QTest::mouseClick(page.updateSettingsSheet()->doneButton(), Qt::LeftButton);
    // Closing is awaited with QTRY, as it need not end within the click.
    QTRY_VERIFY(!page.isShowingUpdateSettings());
}

void TestAboutView::screenshots()
{
    const auto configure = [](AppConfig& config) {
        config.contactEmail = QStringLiteral("hello@muralis.example");
        config.websiteHost = QStringLiteral("muralis.example");
        config.creditLine = QStringLiteral("Made with care by the Muralis team");
    };
    QString longNotes;
    // Twelve long lines of notes make the update card tall enough to test how the layout handles
    // long text.
    for (int i = 1; i <= 12; ++i)
        longNotes
            += QStringLiteral("• Change number %1: smoother video wallpapers and a lighter idle program\n").arg(i);
    const struct {
        const char* name;
        QSize size;
        const char* version;
    } shots[] = {
        {"about_two_columns_new_version", {1100, 1100}, "9.9.9"},
        {"about_two_columns_up_to_date", {1100, 1100}, "1.0.0"},
        {"about_three_columns_new_version", {1960, 1000}, "9.9.9"},
        {"about_three_columns_up_to_date", {1960, 1000}, "1.0.0"},
    };
    for (const auto& shot : shots) {
        // A fresh rig for each shot, so no answer or page state carries over from the previous
        // one.
        AboutRig rig(configure);
        rig.serve(answer(QLatin1String(shot.version), longNotes.trimmed()));
        rig.open(shot.size);
        QVERIFY(rig.checkEnded());
        // Posted events are delivered before grabbing, so the picture shows the settled layout.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The host window is grabbed rather than the page, so the whole window appears in the
        // picture.
        saveScreenshot(rig.host.get(), QLatin1String(shot.name));
    }
}

MURALIS_TEST_MAIN(TestAboutView)

} // namespace tst_aboutview

#include "tst_aboutview.moc"
