/*
 * Tests the local wallpapers page through PageRig. PageRig points the local wallpaper path in
 * settings at a temporary folder before any page is made, writes pictures or probe-backed video
 * files there, and shows the page in the rig's window. Showing the page starts a scan. settle()
 * runs the scheduler's pending work, so scans and thumbnail reads finish, and shownNames() reads
 * the visible cards' names in order. Most tests compare scanGeneration, the shown names and the
 * records kept by the rig's fake panels, trash, desktop and probe. Together they cover page
 * states, filter chips, folder choice, imports, deletion, setting wallpapers, notices and preview
 * opening.
 */
#include "catalog/LocalWallpapersModel.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/BorderedButton.h"
#include "kit/Motion.h"
#include "screens/library/CustomLocalDeleteConfirmationView.h"
#include "screens/library/DragAndDropUploadView.h"
#include "screens/library/FilterChip.h"
#include "screens/library/LibraryCircleButton.h"
#include "screens/library/LibraryGridView.h"
#include "screens/library/LoadingView.h"
#include "screens/library/LocalWallpaperItemView.h"
#include "screens/library/LocalWallpaperPreviewView.h"
#include "screens/library/LocalWallpapersView.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/NoticeChecks.h"
#include "support/ServicesRig.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>

namespace tst_localwallpapersview {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

using Content = LocalWallpapersView::Content;

// The page over the rig's services, its folder a temporary one.
struct PageRig {
    ServicesRig rig;
    // Declared after rig, so both are built by the time the constructor body points the settings
    // at this folder's path.
    QTemporaryDir folder;
    // Set by show(). A test may delete the page and set this to null to model the user leaving it.
    LocalWallpapersView* page = nullptr;

    // Settings point at the folder before any page exists, so the first scan already reads it.
    PageRig() { rig.app().settings().setLocalWallpaperPath(QUrl::fromLocalFile(folder.path())); }

    QString path(const QString& name) const { return folder.filePath(name); }

    // Fills the picture with a diagonal gradient from color to color.lighter(160). The format
    // follows the file name's extension.
    void picture(const QString& name, QSize size = QSize(64, 48), QColor color = QColor(0x2a, 0x7a, 0x8c))
    {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient fill(0, 0, size.width(), size.height());
        fill.setColorAt(0, color);
        fill.setColorAt(1, color.lighter(160));
        painter.fillRect(image.rect(), fill);
        painter.end();
        [&] { QVERIFY(image.save(path(name))); }();
    }
    // A file that the fake media probe answers for as a video of `size`.
    void video(const QString& name, QSize size = QSize(1920, 1080), QColor color = QColor(0x3c, 0x5a, 0x3a))
    {
        // The file holds only the text "video". The probe registration below is what makes it
        // count as a video of `size` with a 640x360 frame in `color`.
        [&] { QVERIFY(MediaFixtures::file(path(name), "video")); }();
        QImage frame(640, 360, QImage::Format_RGB32);
        frame.fill(color);
        rig.mediaProbe.setVideo(path(name), size, 8000, frame);
    }

    // Each call builds a new page and shows it in the rig's window at `size`.
    LocalWallpapersView& show(QSize size = QSize(1100, 820))
    {
        page = new LocalWallpapersView(rig.context);
        rig.show(page, size);
        return *page;
    }
    // Lets the scan (and anything else due now) finish.
    void settle() { rig.scheduler.runPending(); }

    // Names in the order of shownCards(), so tests check sorting and filtering together.
    QStringList shownNames() const
    {
        QStringList names;
        for (LocalWallpaperItemView* card : page->shownCards())
            names << card->wallpaper().name;
        return names;
    }
};

// Aims at the centre of the card's drawn rectangle, not of the whole widget.
void clickCard(LocalWallpaperItemView* card)
{
    QTest::mouseClick(card, Qt::LeftButton, {}, card->cardRect().center().toPoint());
}

} // namespace

// The local page as the user meets it: what it lists and in which state, the
// filters, the folder choice, adding files, deleting one, setting one, and the
// notifications it follows.
class TestLocalWallpapersView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void listsPicturesAndVideosWithTheirSizes();
    void showsLoadingWhileScanning();
    void showsEmptyStateOnlyForAnEmptyFolder_data();
    void showsEmptyStateOnlyForAnEmptyFolder();
    void filtersByType_data();
    void filtersByType();
    void choosingFolderRescans_data();
    void choosingFolderRescans();
    void followsAChosenFolderOnceWhileShown();
    void addsPickedFilesWithOneScan();
    void dropZoneTakesOnlyLocalFilesOfTheKinds();
    void filePanelAnsweredLaterReachesOnlyALivePage_data();
    void filePanelAnsweredLaterReachesOnlyALivePage();
    void deletesAfterConfirmation_data();
    void deletesAfterConfirmation();
    void deletesByPathAfterARescan();
    void setsPictureAndVideoThroughTheEngine();
    void setButtonIgnoresPressesWhileSetting();
    void importTellsWhatItDid();
    void fileGoneSinceTheScanOpensNothing();
    void opensPreviewForTheTappedFile();
    void screenshots();
};

void TestLocalWallpapersView::listsPicturesAndVideosWithTheirSizes()
{
    PageRig r;
    r.picture(QStringLiteral("b.png"), QSize(64, 48));
    r.picture(QStringLiteral("a.jpg"), QSize(320, 180));
    r.video(QStringLiteral("clip.mp4"), QSize(1920, 1080));
    // A file of another kind is skipped by the scan and gets no card.
    QVERIFY(MediaFixtures::file(r.path(QStringLiteral("notes.txt")), "notes"));
    LocalWallpapersView& page = r.show();
    r.settle();
    QCOMPARE(page.content(), Content::grid);
    // Cards are ordered by name, not by the order in which the files were written: b.png was
    // written before a.jpg.
    QCOMPARE(r.shownNames(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("clip")}));
    const QList<LocalWallpaperItemView*> cards = page.shownCards();
    // A picture's size comes from the file itself (64x48). The video's size comes from the probe
    // (1920x1080).
    QCOMPARE(QSize(int(cards.at(1)->wallpaper().width), int(cards.at(1)->wallpaper().height)), QSize(64, 48));
    QCOMPARE(QSize(int(cards.at(2)->wallpaper().width), int(cards.at(2)->wallpaper().height)), QSize(1920, 1080));
    QVERIFY(cards.at(2)->wallpaper().isVideo);
    // Three columns of equal width.
    QCOMPARE(cards.at(0)->y(), cards.at(2)->y());
    // The gaps between neighbouring cards may differ by at most 1 px, to allow for rounding of the
    // column width.
    QVERIFY(std::abs((cards.at(1)->x() - cards.at(0)->x()) - (cards.at(2)->x() - cards.at(1)->x())) <= 1);
    // The card width equals the grid's column width for the grid's current width.
    QCOMPARE(cards.at(0)->cardSize().width(), LibraryGridView::columnWidth(page.gridView()->width()));
    // The cards on screen read their pictures.
    r.settle();
    for (LocalWallpaperItemView* card : cards)
        QVERIFY2(card->hasThumbnail(), qPrintable(card->wallpaper().name));
}

void TestLocalWallpapersView::showsLoadingWhileScanning()
{
    PageRig r;
    r.picture(QStringLiteral("a.png"));
    LocalWallpapersView& page = r.show();
    // Right after show the scan has not run, so the page reports loading.
    QCOMPARE(page.content(), Content::loading);
    QVERIFY(page.loadingView()->isVisible());
    // The header and the drop zone stay usable meanwhile.
    QVERIFY(page.chooseFolderButton()->isVisible() && page.chooseFolderButton()->isEnabled());
    QVERIFY(page.dropZone()->isVisible() && page.dropZone()->isEnabled());
    for (FilterChip* chip : page.chips())
        QVERIFY(chip->isVisible());
    r.settle();
    QCOMPARE(page.content(), Content::grid);
}

// A folder with no pictures or videos, including one that does not exist or holds only other
// files, shows the empty state. A filter that matches nothing in a non-empty folder shows an empty
// grid instead, as in the videos-filter row.
void TestLocalWallpapersView::showsEmptyStateOnlyForAnEmptyFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("cards");
    QTest::newRow("empty folder") << "empty" << int(LocalWallpaperFilter::all) << int(Content::empty) << 0;
    QTest::newRow("missing folder") << "missing" << int(LocalWallpaperFilter::all) << int(Content::empty) << 0;
    QTest::newRow("only other files") << "text" << int(LocalWallpaperFilter::all) << int(Content::empty) << 0;
    QTest::newRow("videos filter, pictures only: an empty grid")
        << "pictures" << int(LocalWallpaperFilter::videos) << int(Content::grid) << 0;
    QTest::newRow("pictures") << "pictures" << int(LocalWallpaperFilter::images) << int(Content::grid) << 2;
}

void TestLocalWallpapersView::showsEmptyStateOnlyForAnEmptyFolder()
{
    QFETCH(QString, folder);
    QFETCH(int, filter);
    QFETCH(int, content);
    QFETCH(int, cards);
    PageRig r;
    if (folder == QStringLiteral("missing"))
        r.rig.app().settings().setLocalWallpaperPath(QUrl::fromLocalFile(r.path(QStringLiteral("gone"))));
    else if (folder == QStringLiteral("text"))
        QVERIFY(MediaFixtures::file(r.path(QStringLiteral("notes.txt")), "notes"));
    else if (folder == QStringLiteral("pictures")) {
        r.picture(QStringLiteral("a.png"));
        r.picture(QStringLiteral("b.png"));
    }
    // A missing folder logs a warning. ignoreMessage expects exactly this message, and the test
    // fails if it is never logged.
    if (folder == QStringLiteral("missing"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error loading local wallpapers: ")));
    LocalWallpapersView& page = r.show();
    // The filter is set before the scan runs, so the scan's result is seen through it.
    page.model().setFilterType(LocalWallpaperFilter(filter));
    r.settle();
    QCOMPARE(int(page.content()), content);
    QCOMPARE(page.shownCards().size(), cards);
    // The empty-state view is visible only when the page reports the empty state.
    QCOMPARE(page.emptyState()->isVisible(), content == int(Content::empty));
}

void TestLocalWallpapersView::filtersByType_data()
{
    // The chip index follows the chip order: 0 is all, 1 is pictures, 2 is videos.
    QTest::addColumn<int>("chip");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("all") << 0 << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("clip")};
    QTest::newRow("pictures") << 1 << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("videos") << 2 << QStringList{QStringLiteral("clip")};
}

void TestLocalWallpapersView::filtersByType()
{
    QFETCH(int, chip);
    QFETCH(QStringList, names);
    PageRig r;
    r.picture(QStringLiteral("a.png"));
    r.picture(QStringLiteral("b.png"));
    r.video(QStringLiteral("clip.mp4"));
    LocalWallpapersView& page = r.show();
    r.settle();
    // The card for a.png is kept from before the chip click, so it can be compared by pointer
    // afterwards.
    LocalWallpaperItemView* first = page.card(r.path(QStringLiteral("a.png")));
    page.chips().at(chip)->click();
    QCOMPARE(r.shownNames(), names);
    for (int i = 0; i < page.chips().size(); ++i)
        QCOMPARE(page.chips().at(i)->isSelected(), i == chip);
    // A filter changes what is shown, not the cards: no picture is read again.
    QCOMPARE(page.card(r.path(QStringLiteral("a.png"))), first);
    // Generation 1 is the page's first scan alone, so the filter caused no rescan.
    QCOMPARE(page.model().scanGeneration(), quint64(1));
}

void TestLocalWallpapersView::choosingFolderRescans_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("scans");
    QTest::newRow("cancelled: the current folder once more") << false << 1;
    QTest::newRow("confirmed: right away, then on the notification") << true << 2;
}

void TestLocalWallpapersView::choosingFolderRescans()
{
    QFETCH(bool, confirmed);
    QFETCH(int, scans);
    PageRig r;
    r.picture(QStringLiteral("a.png"));
    QTemporaryDir other;
    QVERIFY(MediaFixtures::picture(other.filePath(QStringLiteral("z.png")), QSize(8, 8)));
    LocalWallpapersView& page = r.show();
    r.settle();
    const quint64 before = page.model().scanGeneration();
    // The fake folder panel answers once. A path confirms the other folder; nullopt is a cancel.
    r.rig.filePanels.answers = {confirmed ? std::optional<QString>(other.path()) : std::nullopt};
    page.chooseFolderButton()->click();
    r.settle();
    QCoreApplication::processEvents(); // the notification is posted in a later turn
    r.settle();
    // A cancel rescans the current folder once. A confirm rescans at once and again when the
    // settings notification arrives, which makes two.
    QCOMPARE(page.model().scanGeneration(), before + scans);
    QCOMPARE(r.shownNames(), confirmed ? QStringList{QStringLiteral("z")} : QStringList{QStringLiteral("a")});
}

void TestLocalWallpapersView::followsAChosenFolderOnceWhileShown()
{
    PageRig r;
    LocalWallpapersView& page = r.show();
    // Hiding and showing the page several times must not subscribe it to the notification more
    // than once.
    for (int i = 0; i < 5; ++i) {
        page.hide();
        page.show();
    }
    r.settle();
    const quint64 before = page.model().scanGeneration();
    emit r.rig.app().settings().localWallpaperFolderChosen();
    // One notification while the page is shown gives exactly one new scan, and the scan starts
    // loading at once.
    QCOMPARE(page.model().scanGeneration(), before + 1);
    QVERIFY(page.model().isLoading());
    r.settle();
    page.hide();
    emit r.rig.app().settings().localWallpaperFolderChosen();
    // While the page is hidden, the notification starts no scan.
    QCOMPARE(page.model().scanGeneration(), before + 1);
}

void TestLocalWallpapersView::addsPickedFilesWithOneScan()
{
    PageRig r;
    QTemporaryDir sources;
    QVERIFY(MediaFixtures::picture(sources.filePath(QStringLiteral("new.png")), QSize(40, 30)));
    QVERIFY(MediaFixtures::file(sources.filePath(QStringLiteral("film.mp4")), "film"));
    r.rig.mediaProbe.setVideo(sources.filePath(QStringLiteral("film.mp4")), QSize(1280, 720), 3000,
                              QImage(128, 72, QImage::Format_RGB32));
    // The probe answers for the copy's path in the page's folder as well, because after the import
    // the scan probes the copied file there.
    r.rig.mediaProbe.setVideo(r.path(QStringLiteral("film.mp4")), QSize(1280, 720), 3000);
    LocalWallpapersView& page = r.show();
    r.settle();
    QCOMPARE(page.content(), Content::empty);
    const quint64 before = page.model().scanGeneration();

    r.rig.filePanels.fileAnswers
        = {QStringList{sources.filePath(QStringLiteral("new.png")), sources.filePath(QStringLiteral("film.mp4"))}};
    page.uploadButton()->click();
    QCOMPARE(r.rig.filePanels.fileRequests.size(), 1);
    // The upload panel's patterns include the upper-case "*.MP4", so upper-case extensions are
    // offered too.
    QVERIFY(r.rig.filePanels.fileRequests.first().contains(u"*.MP4"));
    // Offered by a name, not as a bare list of patterns.
    QCOMPARE(r.rig.filePanels.fileFilterNames.first(), L(QStringLiteral("pictures_and_videos")));
    // The page reports loading while the picked files are copied.
    QCOMPARE(page.content(), Content::loading); // copying
    r.settle();
    // Two files picked at once lead to one scan.
    QCOMPARE(page.model().scanGeneration(), before + 1);
    QCOMPARE(r.shownNames(), (QStringList{QStringLiteral("film"), QStringLiteral("new")}));
    QVERIFY(QFile::exists(r.path(QStringLiteral("new.png"))));

    // The drop zone's own panel, cancelled: nothing happens.
    r.rig.filePanels.fileAnswers = {std::nullopt};
    // A click on the drop zone opens a file panel of its own, with the same named filter. Its
    // cancel leaves the scan generation as it was.
    QTest::mouseClick(page.dropZone(), Qt::LeftButton);
    QCOMPARE(r.rig.filePanels.fileRequests.size(), 2);
    QCOMPARE(r.rig.filePanels.fileFilterNames.last(), L(QStringLiteral("pictures_and_videos")));
    QCOMPARE(page.model().scanGeneration(), before + 1);
}

void TestLocalWallpapersView::dropZoneTakesOnlyLocalFilesOfTheKinds()
{
    PageRig r;
    QTemporaryDir sources;
    QVERIFY(MediaFixtures::picture(sources.filePath(QStringLiteral("a.png")), QSize(8, 8)));
    QVERIFY(MediaFixtures::picture(sources.filePath(QStringLiteral("b.PNG")), QSize(8, 8)));
    // PNG data named with a .gif extension: the extension decides, so the drop zone refuses it.
    QVERIFY(MediaFixtures::picture(sources.filePath(QStringLiteral("anim.gif")), QSize(8, 8), Qt::red, "PNG"));
    // A directory named like a video, refused because it is not a file.
    QVERIFY(QDir().mkpath(sources.filePath(QStringLiteral("holiday.mp4"))));
    LocalWallpapersView& page = r.show();
    r.settle();
    DragAndDropUploadView* zone = page.dropZone();

    QMimeData refused;
    refused.setUrls({QUrl::fromLocalFile(sources.filePath(QStringLiteral("holiday.mp4"))),
                     QUrl::fromLocalFile(sources.filePath(QStringLiteral("anim.gif"))),
                     QUrl(QStringLiteral("https://example.com/c.png"))});
    // A remote URL is refused as well, so nothing in this set is accepted and the drag is not
    // taken.
    QVERIFY(zone->acceptedUrls(&refused).isEmpty());
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &refused, Qt::LeftButton, {});
    QCoreApplication::sendEvent(zone, &enter);
    QVERIFY(!enter.isAccepted());
    QVERIFY(!zone->isDragging());

    QMimeData mixed;
    const QUrl a = QUrl::fromLocalFile(sources.filePath(QStringLiteral("a.png")));
    mixed.setUrls({a, QUrl::fromLocalFile(sources.filePath(QStringLiteral("holiday.mp4"))), a,
                   QUrl::fromLocalFile(sources.filePath(QStringLiteral("b.PNG")))});
    QDragEnterEvent accepted(QPoint(10, 10), Qt::CopyAction, &mixed, Qt::LeftButton, {});
    QCoreApplication::sendEvent(zone, &accepted);
    QVERIFY(accepted.isAccepted());
    QVERIFY(zone->isDragging());
    const quint64 before = page.model().scanGeneration();
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mixed, Qt::LeftButton, {});
    QCoreApplication::sendEvent(zone, &drop);
    // Dropping ends the dragging state.
    QVERIFY(!zone->isDragging());
    r.settle();
    // One drop of several files: one import, one scan.
    QCOMPARE(page.model().scanGeneration(), before + 1);
    QCOMPARE(r.shownNames(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TestLocalWallpapersView::filePanelAnsweredLaterReachesOnlyALivePage_data()
{
    QTest::addColumn<bool>("fromDropZone");
    QTest::addColumn<bool>("pageGoes");
    QTest::newRow("drop zone, page still there: imported") << true << false;
    QTest::newRow("drop zone, page gone meanwhile") << true << true;
    QTest::newRow("upload button, page gone meanwhile") << false << true;
}

// The file panel does not block the window: the user may switch pages (and so
// delete this one) before confirming it.
void TestLocalWallpapersView::filePanelAnsweredLaterReachesOnlyALivePage()
{
    QFETCH(bool, fromDropZone);
    QFETCH(bool, pageGoes);
    PageRig r;
    QTemporaryDir sources;
    QVERIFY(MediaFixtures::picture(sources.filePath(QStringLiteral("new.png")), QSize(40, 30)));
    LocalWallpapersView& page = r.show();
    r.settle();
    // The fake keeps the panel open until answerFilePanel() is called, so the page can be deleted
    // while the panel waits.
    r.rig.filePanels.holdFilePanels = true;
    r.rig.filePanels.fileAnswers = {QStringList{sources.filePath(QStringLiteral("new.png"))}};
    if (fromDropZone)
        QTest::mouseClick(page.dropZone(), Qt::LeftButton);
    else
        page.uploadButton()->click();
    QCOMPARE(r.rig.filePanels.openFilePanels(), 1);
    if (pageGoes) {
        delete r.page;
        r.page = nullptr;
    }
    QVERIFY(r.rig.filePanels.answerFilePanel());
    r.settle();
    // When the page was deleted before the answer, nothing is copied into the folder.
    QCOMPARE(QFile::exists(r.path(QStringLiteral("new.png"))), !pageGoes);
    if (!pageGoes)
        QCOMPARE(r.shownNames(), QStringList{QStringLiteral("new")});
}

void TestLocalWallpapersView::deletesAfterConfirmation_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("cancel") << "cancel" << false;
    // "backdrop" is a click on the dialog at (5, 5), outside its box, which dismisses it like
    // cancel.
    QTest::newRow("backdrop") << "backdrop" << false;
    QTest::newRow("delete") << "delete" << true;
}

void TestLocalWallpapersView::deletesAfterConfirmation()
{
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    PageRig r;
    r.picture(QStringLiteral("a.png"));
    r.picture(QStringLiteral("b.png"));
    r.picture(QStringLiteral("c.png"));
    LocalWallpapersView& page = r.show();
    r.settle();
    LocalWallpaperItemView* card = page.card(r.path(QStringLiteral("b.png")));
    QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
    QVERIFY(page.showDeleteConfirmation());
    QCOMPARE(page.wallpaperToDelete()->imagePath, r.path(QStringLiteral("b.png")));
    CustomLocalDeleteConfirmationView* dialog = page.deleteConfirmation();
    QVERIFY(dialog && dialog->isVisible());
    // The confirmation covers the page's whole rect.
    QCOMPARE(dialog->geometry(), page.rect()); // over the whole page

    if (answer == QStringLiteral("cancel"))
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else if (answer == QStringLiteral("backdrop"))
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    else
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    QVERIFY(!page.showDeleteConfirmation());
    // The chosen record stays set after the dialog closes. It is cleared only after the scheduler
    // is advanced by 100 ms.
    QVERIFY(page.wallpaperToDelete().has_value());
    r.rig.scheduler.advance(100ms);
    QVERIFY(!page.wallpaperToDelete().has_value());
    QCOMPARE(!QFile::exists(r.path(QStringLiteral("b.png"))), deleted);
    // A deleted file goes through the rig's trash fake, and its path is recorded there.
    QCOMPARE(r.rig.trash.trashed, deleted ? QStringList{r.path(QStringLiteral("b.png"))} : QStringList{});
    QCOMPARE(r.shownNames(),
             deleted ? (QStringList{QStringLiteral("a"), QStringLiteral("c")})
                     : (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // No rescan: the other cards keep their records, ids included.
    QCOMPARE(page.model().scanGeneration(), quint64(1));
    // With no rescan, c keeps id "2", the id it had with a and b before it.
    QCOMPARE(page.shownCards().last()->wallpaper().id, QStringLiteral("2"));
}

void TestLocalWallpapersView::deletesByPathAfterARescan()
{
    PageRig r;
    r.picture(QStringLiteral("b.png"));
    r.picture(QStringLiteral("c.png"));
    LocalWallpapersView& page = r.show();
    r.settle();
    // The delete button records b.png for deletion before the folder changes.
    QTest::mouseClick(page.card(r.path(QStringLiteral("b.png")))->deleteButton(), Qt::LeftButton);
    // Meanwhile a file arrives that sorts first and shifts every position.
    r.picture(QStringLiteral("a.png"));
    // At the rescan a.png sorts first and takes id "0", so b moves from "0" to "1". A delete by
    // the old id would hit a.
    page.model().loadLocalWallpapers();
    r.settle();
    QCOMPARE(page.card(r.path(QStringLiteral("a.png")))->wallpaper().id, QStringLiteral("0"));
    QCOMPARE(page.card(r.path(QStringLiteral("b.png")))->wallpaper().id, QStringLiteral("1"));
    QTest::mouseClick(page.deleteConfirmation()->deleteButton(), Qt::LeftButton);
    r.rig.scheduler.advance(100ms);
    QVERIFY(!QFile::exists(r.path(QStringLiteral("b.png"))));
    QVERIFY(QFile::exists(r.path(QStringLiteral("a.png"))));
    // The file recorded at the delete click is removed by its path, and a.png stays.
    QCOMPARE(r.shownNames(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
}

void TestLocalWallpapersView::setsPictureAndVideoThroughTheEngine()
{
    PageRig r;
    r.picture(QStringLiteral("a.png"));
    r.video(QStringLiteral("clip.mp4"));
    LocalWallpapersView& page = r.show();
    r.settle();
    LocalWallpaperItemView* picture = page.card(r.path(QStringLiteral("a.png")));
    picture->setHovered(true);
    QVERIFY(picture->isActionButtonShown());
    QTest::mouseClick(picture->actionButton(), Qt::LeftButton);
    // The picture reaches the desktop fake's recorded calls under its path.
    QVERIFY(r.rig.pumpUntil([&] { return r.rig.desktop.image(1) == r.path(QStringLiteral("a.png")); }));
    QVERIFY(r.rig.pumpUntil([&] {
        for (const NotificationEntry& entry : r.rig.app().notices().activeNotifications())
            if (entry.key.startsWith(QStringLiteral("success_")))
                return true;
        return false;
    }));

    LocalWallpaperItemView* video = page.card(r.path(QStringLiteral("clip.mp4")));
    video->setHovered(true);
    QTest::mouseClick(video->actionButton(), Qt::LeftButton);
    // Setting a video creates a player in the rig's video backend, not a desktop call.
    QVERIFY(r.rig.pumpUntil([&] { return !r.rig.videoBackend.players.isEmpty(); }));
}

void TestLocalWallpapersView::setButtonIgnoresPressesWhileSetting()
{
    PageRig r;
    r.picture(QStringLiteral("a.png"));
    LocalWallpapersView& page = r.show();
    r.settle();
    LocalWallpaperItemView* card = page.card(r.path(QStringLiteral("a.png")));
    card->setHovered(true);
    const LogCapture log;
    // Engine requests are counted by their log line. A press ignored during a set adds no line.
    const auto engineRequests = [&log] { return log.count(QStringLiteral("Setting a local file as wallpaper: ")); };
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QVERIFY(page.isSettingWallpaper(r.path(QStringLiteral("a.png"))));
    // This second press comes while the first set is still running, and is ignored.
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QVERIFY(r.rig.pumpUntil([&] { return !page.isSettingWallpaper(r.path(QStringLiteral("a.png"))); }));
    r.settle();
    QCOMPARE(engineRequests(), 1);
    QCOMPARE(r.rig.desktop.calls().size(), 1);
    QCOMPARE(r.rig.desktop.image(1), r.path(QStringLiteral("a.png")));
    // Once the set ended, the button takes a press again.
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QVERIFY(r.rig.pumpUntil([&] { return !page.isSettingWallpaper(r.path(QStringLiteral("a.png"))); }));
    r.settle();
    QCOMPARE(engineRequests(), 2);
}

// A file imported beside a different one of the same name keeps both, and the
// page says under which name the new one was added; the same file again adds
// nothing and says so; a file that is no media is refused with a notice.
void TestLocalWallpapersView::importTellsWhatItDid()
{
    PageRig r;
    r.picture(QStringLiteral("IMG_0001.png"), QSize(64, 48), QColor(0xc0, 0x30, 0x30));
    QTemporaryDir sources;
    QVERIFY(MediaFixtures::picture(sources.filePath(QStringLiteral("IMG_0001.png")), QSize(64, 48),
                                   QColor(0x30, 0x40, 0xc0)));
    QVERIFY(MediaFixtures::file(sources.filePath(QStringLiteral("noise.mp4")), QByteArray(2048, '\x33')));
    QFile original(r.path(QStringLiteral("IMG_0001.png")));
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    LocalWallpapersView& page = r.show();
    r.settle();
    const auto importNow = [&](const QString& name) {
        page.uploadFiles({QUrl::fromLocalFile(sources.filePath(name))});
        QVERIFY(r.rig.pumpUntil([&] { return !page.model().isLoading(); }));
        r.settle();
    };
    // The expected success text for a same-named import that differs in content.
    const QString added = QStringLiteral("Added as ") + isolatedValue(QStringLiteral("IMG_0001 (2).png"));
    importNow(QStringLiteral("IMG_0001.png"));
    // The new file is saved as "IMG_0001 (2).png" beside the old one, and both are listed.
    QCOMPARE(r.shownNames(), (QStringList{QStringLiteral("IMG_0001 (2)"), QStringLiteral("IMG_0001")}));
    QVERIFY(original.seek(0));
    // The file already in the folder keeps its bytes unchanged.
    QCOMPARE(original.readAll(), before);
    QCOMPARE(successNotices(r.rig.app().notices()), QStringList{added});

    // The same source file again matches the copy already made, so nothing is added and the notice
    // names the existing file.
    importNow(QStringLiteral("IMG_0001.png"));
    QCOMPARE(r.shownNames(), (QStringList{QStringLiteral("IMG_0001 (2)"), QStringLiteral("IMG_0001")}));
    QCOMPARE(successNotices(r.rig.app().notices()).last(),
             QStringLiteral("Already in the folder as ") + isolatedValue(QStringLiteral("IMG_0001 (2).png")));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot import \"noise\\.mp4\": .+")));
    // The file has no probe entry and holds 2048 repeated bytes, so it is refused with a warning
    // and an error notice, and never copied.
    importNow(QStringLiteral("noise.mp4"));
    QVERIFY(!QFile::exists(r.path(QStringLiteral("noise.mp4"))));
    QCOMPARE(r.shownNames(), (QStringList{QStringLiteral("IMG_0001 (2)"), QStringLiteral("IMG_0001")}));
    const QStringList errors = errorNotices(r.rig.app().notices());
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("Not a picture or video that can be shown")),
             qPrintable(errors.first()));
}

void TestLocalWallpapersView::fileGoneSinceTheScanOpensNothing()
{
    PageRig r;
    r.picture(QStringLiteral("a.png"));
    LocalWallpapersView& page = r.show();
    r.settle();
    // The file is removed after the scan, so the card still exists and shows it.
    QVERIFY(QFile::remove(r.path(QStringLiteral("a.png"))));
    LocalWallpaperItemView* card = page.card(r.path(QStringLiteral("a.png")));
    // Runs the work due now before the card is shown again.
    r.rig.scheduler.advance(0ms);
    card->hide();
    card->show(); // appears anew: the file is looked for again
    QVERIFY(!card->isFileAvailable());
    clickCard(card);
    // A click on an unavailable card opens neither a preview sheet nor a message box.
    QVERIFY(page.previewSheet() == nullptr);
    QVERIFY(!page.findChild<QMessageBox*>());
}

void TestLocalWallpapersView::opensPreviewForTheTappedFile()
{
    PageRig r;
    r.picture(QStringLiteral("a.png"));
    r.picture(QStringLiteral("b.png"));
    LocalWallpapersView& page = r.show();
    r.settle();
    clickCard(page.card(r.path(QStringLiteral("b.png"))));
    // The tapped card's path becomes the selected wallpaper, and one preview sheet for it is
    // presented through the rig's context.
    QCOMPARE(page.selectedWallpaper(), std::optional<QString>(r.path(QStringLiteral("b.png"))));
    QCOMPARE(r.rig.context.sheets.size(), 1);
    auto* sheet = qobject_cast<LocalWallpaperPreviewView*>(r.rig.context.sheets.first());
    QVERIFY(sheet);
    QCOMPARE(sheet->wallpaper().imagePath, r.path(QStringLiteral("b.png")));
    sheet->close();
    // Closing the sheet clears the selection, after some delay, which QTRY waits for.
    QTRY_VERIFY(!page.selectedWallpaper().has_value());
}

void TestLocalWallpapersView::screenshots()
{
    const QString out = outputFolder();
    QCursor::setPos(QPoint(-100, -100));
    {
        PageRig r;
        const QList<QColor> colours{QColor(0x3a, 0x6e, 0xa5), QColor(0xc0, 0x6a, 0x3d), QColor(0x5b, 0x8c, 0x5a),
                                    QColor(0x8a, 0x5a, 0x9c), QColor(0x2f, 0x4f, 0x6f), QColor(0xb8, 0x8a, 0x2e)};
        for (int i = 0; i < 4; ++i)
            r.picture(QStringLiteral("Picture %1.jpg").arg(i + 1), QSize(640, 360), colours.at(i));
        r.video(QStringLiteral("Harbour at night.mp4"), QSize(3840, 2160), colours.at(4));
        r.video(QStringLiteral("Wheat field.mov"), QSize(1920, 1080), colours.at(5));
        LocalWallpapersView& page = r.show();
        // Grabbed before any settle, so the loading state is captured.
        QVERIFY(r.rig.host->grab().save(out + QStringLiteral("/local_page_loading.png")));
        r.settle();
        // The first settle runs the scan; the second runs the thumbnail reads queued once the
        // cards were laid out.
        r.settle();
        QVERIFY(r.rig.host->grab().save(out + QStringLiteral("/local_page.png")));
        LocalWallpaperItemView* card = page.shownCards().at(1);
        card->setHovered(true);
        QVERIFY(r.rig.host->grab().save(out + QStringLiteral("/local_page_hovered.png")));
        card->setHovered(false);
        // With the delete button clicked, the grab shows the confirmation over the page.
        QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
        QVERIFY(r.rig.host->grab().save(out + QStringLiteral("/local_page_delete.png")));
    }
    {
        PageRig r;
        // A folder with nothing in it, for the empty state.
        r.show();
        r.settle();
        QVERIFY(r.rig.host->grab().save(out + QStringLiteral("/local_page_empty.png")));
    }
}

MURALIS_TEST_MAIN(TestLocalWallpapersView)

} // namespace tst_localwallpapersview

#include "tst_localwallpapersview.moc"
