/*
 * Tests the two delete confirmation overlays: the local-folder one, which moves a file to the
 * Trash or deletes it for good, and the downloads one, which hands a downloaded item to the
 * library store. DialogRig shows a 900×600 page in the services rig and attaches a
 * LocalWallpapersModel over a temporary folder, so a test can tell whether a file is still listed
 * after a deletion. Each deletion runs 100 ms after the answer and is driven by the rig's
 * scheduler through advance(). The rig's trash fake records requests and moved paths, and can be
 * set to refuse or to fail.
 */
#include "app/LanguageChangeListener.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/LocalWallpapersModel.h"
#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "screens/library/CustomDeleteConfirmationView.h"
#include "screens/library/CustomLocalDeleteConfirmationView.h"
#include "screens/library/LibraryServices.h"
#include "support/CatalogueFixtures.h"
#include "support/MediaFixtures.h"
#include "support/NoticeChecks.h"
#include "support/ServicesRig.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>

namespace tst_deleteconfirmation {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

using Language = LocalizationManager::SupportedLanguage;

// The rig with a page-sized panel that the dialogs cover; the panel keeps a list of
// the folder, as the local page does, which the dialogs tell of deletions.
struct DialogRig {
    // The services rig; every dialog here takes its services from it.
    ServicesRig rig;
    // Folder whose files the dialogs delete; QTemporaryDir removes it when the rig is destroyed.
    QTemporaryDir folder;
    // Raw pointer: some tests delete the page to simulate it going away, and one then sets this to
    // null.
    QWidget* page = nullptr;

    // Shows the page at 900×600 before listing, so dialogs created later have a sized parent to
    // cover.
    DialogRig()
    {
        page = new QWidget;
        rig.show(page, QSize(900, 600));
        listFolder(page);
    }

    // Gives `host` a list of the folder, read now.
    void listFolder(QWidget* host)
    {
        // The path is copied into the lambda, so the model's folder provider does not reach back
        // through `this`.
        const QString path = folder.path();
        // No pointer is kept: the model is parented to `host`, and
        // CustomLocalDeleteConfirmationView::modelOf finds it again from that widget.
        new LocalWallpapersModel(
            rig.scheduler, rig.app().mediaProbe(), [path] { return path; }, host);
        rescan(host);
    }
    // Reads the folder again into the list of `host` (the page by default).
    void rescan(QWidget* host = nullptr)
    {
        // Does nothing when the widget has no list. runPending lets the scheduled folder read
        // finish, so the list is current on return.
        if (LocalWallpapersModel* model = CustomLocalDeleteConfirmationView::modelOf(host ? host : page)) {
            model->loadLocalWallpapers();
            rig.scheduler.runPending();
        }
    }
    // Whether the list of `host` (the page by default) holds the file of `item`.
    bool listed(const LocalWallpaperItem& item, QWidget* host = nullptr) const
    {
        const LocalWallpapersModel* model = CustomLocalDeleteConfirmationView::modelOf(host ? host : page);
        // Looks the file up by its path; false when the widget has no list.
        return model && model->wallpaper(item.imagePath).has_value();
    }

    // A picture in the folder, listed on the page.
    LocalWallpaperItem file(const QString& name)
    {
        // The 64×36 size matches the picture written next. completeBaseName turns "IMG_0001.png"
        // into "IMG_0001".
        const LocalWallpaperItem item{
            QStringLiteral("3"), QFileInfo(name).completeBaseName(), folder.filePath(name), false, 64, 36};
        // QVERIFY returns from its enclosing function on failure, so it sits in a void lambda
        // inside this value-returning function. The failure is recorded, but the function carries
        // on.
        [&] { QVERIFY(MediaFixtures::picture(item.imagePath, QSize(64, 36))); }();
        // Rescans so the new file is in the page's list before the item is returned.
        rescan();
        [&] { QVERIFY(listed(item)); }();
        return item;
    }

    // The dialog is parented to the page, so deleting the page deletes it too. Trash mode is the
    // default.
    CustomLocalDeleteConfirmationView* local(const LocalWallpaperItem& item,
                                             CustomLocalDeleteConfirmationView::Mode mode
                                             = CustomLocalDeleteConfirmationView::Mode::toTrash)
    {
        auto* dialog
            = new CustomLocalDeleteConfirmationView(LibraryServices::from(rig.pageServices()), item, page, mode);
        dialog->show();
        return dialog;
    }

    // The local dialogs shown over the page now, oldest first.
    QList<CustomLocalDeleteConfirmationView*> shownDialogs() const
    {
        QList<CustomLocalDeleteConfirmationView*> shown;
        // Counts only direct children of the page whose isPresented() is true, so dialogs that
        // exist but are no longer presented are left out.
        for (auto* dialog : page->findChildren<CustomLocalDeleteConfirmationView*>(Qt::FindDirectChildrenOnly))
            if (dialog->isPresented())
                shown << dialog;
        return shown;
    }
};

} // namespace

// The two delete confirmations: their texts, how they close, and when the
// deletion runs and what it removes.
class TestDeleteConfirmation : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all the test functions and turns Motion off for the whole case.
    void initTestCase() { Motion::setEnabled(false); }
    void localDialogsNameTheFileAndWhereItGoes_data();
    void localDialogsNameTheFileAndWhereItGoes();
    void downloadsDialogSpeaksTheInterfaceLanguage_data();
    void downloadsDialogSpeaksTheInterfaceLanguage();
    void closesAndDeletesByAnswer_data();
    void closesAndDeletesByAnswer();
    void deletesAfterTheDialogIsGone();
    void deletesOnlyRegularFiles_data();
    void deletesOnlyRegularFiles();
    void refusedTrashAsksBeforeDeletingForGood_data();
    void refusedTrashAsksBeforeDeletingForGood();
    void unwritableTrashIsToldAndOffersNothingElse();
    void downloadsDialogHandsTheItemToTheStore();
    void appearsAnewEachTime();
    void staysOpenAcrossALanguageSwitch_data();
    void staysOpenAcrossALanguageSwitch();
    void screenshots();
};

// Six rows: three languages, each with the first, Trash question and the second, for-good one. The
// expected word is searched for in the message.
void TestDeleteConfirmation::localDialogsNameTheFileAndWhereItGoes_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<bool>("forGood");      // the second question, after the Trash refused the file
    QTest::addColumn<QString>("trashWord"); // how the message names the Trash, or that nothing comes back
    QTest::newRow("English, to the Trash") << Language::english << false << "Trash";
    QTest::newRow("French, to the Trash") << Language::french << false << "corbeille";
    QTest::newRow("Arabic, to the Trash") << Language::arabic << false << "سلة المهملات";
    QTest::newRow("English, for good") << Language::english << true << "deleted for good";
    QTest::newRow("French, for good") << Language::french << true << "supprimé définitivement";
    QTest::newRow("Arabic, for good") << Language::arabic << true << "نهائيًا";
}

// The local dialogs name the file and say whether it goes to the Trash or is
// deleted for good, in the interface language.
void TestDeleteConfirmation::localDialogsNameTheFileAndWhereItGoes()
{
    QFETCH(Language, language);
    QFETCH(bool, forGood);
    QFETCH(QString, trashWord);
    DialogRig r;
    LocalizationManager& l = r.rig.app().localization();
    l.setLanguage(language);
    using Mode = CustomLocalDeleteConfirmationView::Mode;
    // forGood selects the mode used after the Trash refused a file; toTrash is the first question.
    auto* dialog = r.local(r.file(QStringLiteral("IMG_0001.png")), forGood ? Mode::forGood : Mode::toTrash);
    const QString message = dialog->messageLabel()->text();
    // The file name appears wrapped by isolatedValue, so the search uses that wrapped form rather
    // than the bare name.
    QVERIFY2(message.contains(isolatedValue(QStringLiteral("IMG_0001.png"))), qPrintable(message));
    QVERIFY2(message.contains(trashWord), qPrintable(message));
    // The whole message must equal the localized template with {name} replaced by the wrapped file
    // name.
    QCOMPARE(message,
             l.localizedString(forGood ? QStringLiteral("no_trash_delete_for_good_message")
                                       : QStringLiteral("confirm_trash_wallpaper_message"))
                 .replace(QStringLiteral("{name}"), isolatedValue(QStringLiteral("IMG_0001.png"))));
    QCOMPARE(dialog->titleLabel()->text(),
             l.localizedString(forGood ? QStringLiteral("confirm_delete_for_good") : QStringLiteral("confirm_delete")));
    QCOMPARE(dialog->cancelButton()->text(), l.localizedString(QStringLiteral("cancel")));
    // The button says what it does: to the Trash, or away for good.
    QCOMPARE(dialog->deleteButton()->text(),
             l.localizedString(forGood ? QStringLiteral("delete") : QStringLiteral("move_to_trash")));
    // Other languages must not show the English cancel text, which would mean a fallback to
    // English.
    if (language != Language::english)
        QVERIFY(dialog->cancelButton()->text() != l.localizedString(QStringLiteral("cancel"), Language::english));
    // Screenshot name built from the language's raw value and the mode, ending in "_trash.png" or
    // "_for_good.png".
    const QString name = QStringLiteral("delete_local_%1_%2.png")
                             .arg(LocalizationManager::rawValue(language),
                                  forGood ? QStringLiteral("for_good") : QStringLiteral("trash"));
    // Saves a grab of the whole host to the output folder; the test fails if saving fails.
    QVERIFY(r.rig.host->grab().save(outputFolder() + QStringLiteral("/") + name));
}

// Expected button texts are given literally for each language, not read from the localization
// tables.
void TestDeleteConfirmation::downloadsDialogSpeaksTheInterfaceLanguage_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("remove");
    QTest::newRow("English") << Language::english << QStringLiteral("Cancel") << QStringLiteral("Delete");
    QTest::newRow("Japanese") << Language::japanese << QStringLiteral("キャンセル") << QStringLiteral("削除");
    QTest::newRow("Arabic") << Language::arabic << QStringLiteral("إلغاء") << QStringLiteral("حذف");
}

void TestDeleteConfirmation::downloadsDialogSpeaksTheInterfaceLanguage()
{
    QFETCH(Language, language);
    DialogRig r;
    r.rig.app().localization().setLanguage(language);
    // A bare record holding only an id and the video flag is enough for the texts; nothing is
    // downloaded.
    DownloadedItem item;
    item.id = QStringLiteral("A");
    item.wallpaper.isVideo = true;
    auto* dialog = new CustomDeleteConfirmationView(LibraryServices::from(r.rig.pageServices()), item, r.page);
    dialog->show();
    QTEST(dialog->cancelButton()->text(), "cancel");
    QTEST(dialog->deleteButton()->text(), "remove");
    QCOMPARE(dialog->messageLabel()->text(),
             r.rig.app().localization().localizedString(QStringLiteral("confirm_delete_item")));
}

// Four answers: cancel, a click on the backdrop outside the card, a click inside the card, and
// delete. Only delete removes the file, and only the card click leaves the dialog open.
void TestDeleteConfirmation::closesAndDeletesByAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("dismissed");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("cancel") << "cancel" << true << false;
    QTest::newRow("click on the backdrop") << "backdrop" << true << false;
    QTest::newRow("click on the card: nothing") << "card" << false << false;
    QTest::newRow("delete") << "delete" << true << true;
}

void TestDeleteConfirmation::closesAndDeletesByAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, dismissed);
    QFETCH(bool, deleted);
    DialogRig r;
    const LocalWallpaperItem item = r.file(QStringLiteral("a.png"));
    auto* dialog = r.local(item);
    QSignalSpy dismissals(dialog, &DeleteConfirmationOverlay::dismissed);
    if (answer == QStringLiteral("cancel"))
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else if (answer == QStringLiteral("delete"))
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    else if (answer == QStringLiteral("backdrop"))
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));
    else
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->card()->geometry().topLeft() + QPoint(6, 6));
    // The dialog closes at once; the deletion waits 0.1 s.
    QCOMPARE(dismissals.size(), dismissed ? 1 : 0);
    // Right after the answer the file is still there.
    QVERIFY(QFile::exists(item.imagePath));
    // At 99 ms the deletion has not run. The last 1 ms reaches the 100 ms delay, and only then can
    // it run.
    r.rig.scheduler.advance(99ms);
    QVERIFY(QFile::exists(item.imagePath));
    r.rig.scheduler.advance(1ms);
    QCOMPARE(!QFile::exists(item.imagePath), deleted);
    // This dialog deletes through the trash fake, which records the moved path.
    QCOMPARE(r.rig.trash.trashed, deleted ? QStringList{item.imagePath} : QStringList{});
    // The page's list drops the file only when it was deleted.
    QCOMPARE(r.listed(item), !deleted);
    QCOMPARE(dismissals.size(), dismissed ? 1 : 0); // once only
}

// The deletion set off by confirmDelete outlives the dialog. The page and dialog are destroyed
// before the 100 ms pass, and the file still reaches the trash.
void TestDeleteConfirmation::deletesAfterTheDialogIsGone()
{
    DialogRig r;
    const LocalWallpaperItem item = r.file(QStringLiteral("a.png"));
    QPointer<CustomLocalDeleteConfirmationView> dialog = r.local(item);
    // The success line is declared expected; QtTest fails the test if it is never logged. It names
    // the base name, without the extension.
    QTest::ignoreMessage(QtInfoMsg, "Moved wallpaper to the Trash: \"a\"");
    dialog->confirmDelete();
    delete r.page; // the page went away meanwhile, and the dialog with it
    // The QPointer shows that the dialog died with the page.
    QVERIFY(!dialog);
    r.rig.scheduler.advance(100ms);
    QCOMPARE(r.rig.trash.trashed, QStringList{item.imagePath});
}

// For each way of deleting, four entries: a regular file and a symlink are removed, while a
// missing file and a folder of that name are not.
void TestDeleteConfirmation::deletesOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("forGood"); // deleted for good, else moved to the Trash
    QTest::addColumn<bool>("removed");
    for (const bool forGood : {false, true}) {
        const char* way = forGood ? "for good" : "to the Trash";
        QTest::addRow("file, %s", way) << "file" << forGood << true;
        QTest::addRow("link, %s: the link goes, its target stays", way) << "link" << forGood << true;
        QTest::addRow("file already gone, %s", way) << "missing" << forGood << false;
        QTest::addRow("folder of that name, %s", way) << "folder" << forGood << false;
    }
}

void TestDeleteConfirmation::deletesOnlyRegularFiles()
{
    QFETCH(QString, entry);
    QFETCH(bool, forGood);
    QFETCH(bool, removed);
    DialogRig r;
    // The path is only built here; each row decides what, if anything, exists at it.
    const LocalWallpaperItem item{
        QStringLiteral("0"), QStringLiteral("a"), r.folder.filePath(QStringLiteral("a.png")), false, 1, 1};
    // The symlink target lives in a separate temporary folder, so its survival can be checked on
    // its own.
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("target.png"));
    QVERIFY(MediaFixtures::file(target, "target"));
    if (entry == QStringLiteral("file"))
        QVERIFY(MediaFixtures::file(item.imagePath, "a"));
    else if (entry == QStringLiteral("link"))
        QVERIFY(QFile::link(target, item.imagePath));
    else if (entry == QStringLiteral("folder")) {
        QVERIFY(QDir().mkpath(item.imagePath + QStringLiteral("/inside")));
        QVERIFY(MediaFixtures::file(item.imagePath + QStringLiteral("/inside/keep.png"), "keep"));
    }
    // The expected log line depends on the outcome: the mode's info success line, or a warning
    // starting "Failed to delete wallpaper:" when nothing is removed.
    const QString success = forGood ? QStringLiteral("^Successfully deleted wallpaper: \"a\"$")
                                    : QStringLiteral("^Moved wallpaper to the Trash: \"a\"$");
    QTest::ignoreMessage(removed ? QtInfoMsg : QtWarningMsg,
                         QRegularExpression(removed ? success : QStringLiteral("^Failed to delete wallpaper: .+")));
    // Rescans so wasListed shows what the list holds for this entry before deletion.
    r.rescan();
    const bool wasListed = r.listed(item);
    // Calls the static deletion paths directly, with no dialog and no delay. The for-good path
    // takes the page's list and the notices; the Trash path takes the services and the page.
    const bool done = forGood ? CustomLocalDeleteConfirmationView::deleteWallpaperFile(
                          item, CustomLocalDeleteConfirmationView::modelOf(r.page), r.rig.app().notices())
                              : CustomLocalDeleteConfirmationView::moveWallpaperToTrash(
                                  item, LibraryServices::from(r.rig.pageServices()), r.page);
    QCOMPARE(done, removed);
    // Only the Trash path records a trashed path, and only when it succeeded.
    QCOMPARE(r.rig.trash.trashed, removed && !forGood ? QStringList{item.imagePath} : QStringList{});
    QCOMPARE(r.listed(item), wasListed && !removed);
    // QFileInfo::exists follows links, so isSymLink is added to catch a link left behind. Only the
    // folder entry may remain.
    QCOMPARE(QFileInfo::exists(item.imagePath) || QFileInfo(item.imagePath).isSymLink(),
             entry == QStringLiteral("folder"));
    // The link's target survives in every row.
    QVERIFY(QFile::exists(target));
    if (entry == QStringLiteral("folder"))
        QVERIFY(QFile::exists(item.imagePath + QStringLiteral("/inside/keep.png")));
    // A failure is told, not only logged.
    r.rig.scheduler.runPending();
    QCOMPARE(errorNotices(r.rig.app().notices()).size(), removed ? 0 : 1);
}

// Answers to the second, for-good question. Only Delete removes the file; the page-gone row never
// reaches the question.
void TestDeleteConfirmation::refusedTrashAsksBeforeDeletingForGood_data()
{
    QTest::addColumn<QString>("answer"); // to the second question
    QTest::addColumn<bool>("deleted");
    QTest::newRow("cancel: the file stays") << "cancel" << false;
    QTest::newRow("backdrop: the file stays") << "backdrop" << false;
    QTest::newRow("delete: gone for good") << "delete" << true;
    QTest::newRow("page gone meanwhile: the file stays, and that is told") << "page gone" << false;
}

// Where the Trash cannot take the file, nothing is deleted until a second
// question, which says the file will be gone for good, is answered with Delete.
void TestDeleteConfirmation::refusedTrashAsksBeforeDeletingForGood()
{
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    DialogRig r;
    // The fake trash refuses every move, as on a drive with no Trash.
    r.rig.trash.refuses = true;
    const LocalWallpaperItem item = r.file(QStringLiteral("a.png"));
    auto* first = r.local(item);
    QTest::mouseClick(first->deleteButton(), Qt::LeftButton);
    // The warning carries the fake's reason and is logged once the 100 ms delay runs.
    QTest::ignoreMessage(QtWarningMsg, "Cannot move wallpaper to the Trash: \"a\", No trash on this drive");
    // Deleting the page before the delay removes the first dialog and leaves nowhere to ask again.
    // The failure is then logged and shown as an error notice.
    if (answer == QStringLiteral("page gone")) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to delete wallpaper: .+")));
        delete r.page;
        r.page = nullptr;
    }
    r.rig.scheduler.advance(100ms);
    // The trash was asked exactly once, and the file remains.
    QCOMPARE(r.rig.trash.requests, QStringList{item.imagePath});
    QVERIFY(QFile::exists(item.imagePath));
    // With the page gone there is no list to check, so only the file's presence is tested.
    QVERIFY(!r.page || r.listed(item));
    if (answer == QStringLiteral("page gone")) {
        r.rig.scheduler.runPending();
        QCOMPARE(errorNotices(r.rig.app().notices()).size(), 1);
        QVERIFY(QFile::exists(item.imagePath));
        return;
    }
    // The refusal puts up a second dialog in for-good mode, and it is the only one presented.
    const QList<CustomLocalDeleteConfirmationView*> shown = r.shownDialogs();
    QCOMPARE(shown.size(), 1);
    CustomLocalDeleteConfirmationView* second = shown.first();
    QCOMPARE(second->mode(), CustomLocalDeleteConfirmationView::Mode::forGood);
    QVERIFY(second->isVisible());
    QVERIFY(second->messageLabel()->text().contains(isolatedValue(QStringLiteral("a.png"))));

    if (answer == QStringLiteral("cancel"))
        QTest::mouseClick(second->cancelButton(), Qt::LeftButton);
    else if (answer == QStringLiteral("backdrop"))
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    else {
        QTest::ignoreMessage(QtInfoMsg, "Successfully deleted wallpaper: \"a\"");
        QTest::mouseClick(second->deleteButton(), Qt::LeftButton);
    }
    // The second answer also waits 100 ms before any deletion.
    r.rig.scheduler.advance(100ms);
    QCOMPARE(!QFile::exists(item.imagePath), deleted);
    QCOMPARE(r.listed(item), !deleted);
    QVERIFY(r.shownDialogs().isEmpty());
    // The for-good path never asks the trash again.
    QCOMPARE(r.rig.trash.requests.size(), 1); // asked once, never again
    r.rig.scheduler.runPending();
    // None of these answers leads to an error notice.
    QVERIFY(errorNotices(r.rig.app().notices()).isEmpty());
}

// A Trash that is there but cannot be written is no drive without a Trash: the
// file stays, and the failure is told as it is, not as "cannot be moved to the Trash
// on this drive" with an offer to delete it for good.
void TestDeleteConfirmation::unwritableTrashIsToldAndOffersNothingElse()
{
    DialogRig r;
    // failsWith makes the fake trash fail with a reason rather than refuse, which must not lead to
    // the for-good question.
    r.rig.trash.failsWith = QStringLiteral("Permission denied");
    const LocalWallpaperItem item = r.file(QStringLiteral("a.png"));
    auto* first = r.local(item);
    QTest::mouseClick(first->deleteButton(), Qt::LeftButton);
    QTest::ignoreMessage(QtWarningMsg, "Cannot move wallpaper to the Trash: \"a\", Permission denied");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to delete wallpaper: .+")));
    r.rig.scheduler.advance(100ms);
    r.rig.scheduler.runPending();
    QVERIFY(QFile::exists(item.imagePath));
    // No second dialog is presented.
    QVERIFY(r.shownDialogs().isEmpty());
    const QStringList errors = errorNotices(r.rig.app().notices());
    QCOMPARE(errors.size(), 1);
    // The notice carries the underlying reason rather than a generic text.
    QVERIFY2(errors.first().contains(u"Permission denied"), qPrintable(errors.first()));
    QVERIFY(r.listed(item));
}

// Downloads a real item through the queue from the rig's server, then deletes it through the
// downloads dialog.
void TestDeleteConfirmation::downloadsDialogHandsTheItemToTheStore()
{
    DialogRig r;
    CatalogueFixtures::serveMedia(r.rig.server);
    LibraryStore& library = r.rig.app().library();
    QVERIFY(r.rig.pumpUntil([&] { return library.isLoaded(); }));
    WallpaperItem photo;
    photo.id = QStringLiteral("photo_7");
    photo.width = 64;
    photo.height = 36;
    // All three addresses are the same local URL, so every fetch the download makes goes to the
    // rig's server.
    photo.originalUrl = photo.previewUrl = photo.thumbnailUrl
        = r.rig.server.url(QStringLiteral("/media/photos/7/large.jpg?w=64&h=36")).toString();
    r.rig.app().downloads().downloadWallpaper(photo, QStringLiteral("large"));
    // Waits until the store records the finished download.
    QVERIFY(r.rig.pumpUntil([&] { return library.downloadedItems().size() == 1; }));
    const DownloadedItem item = library.downloadedItems().first();

    auto* dialog = new CustomDeleteConfirmationView(LibraryServices::from(r.rig.pageServices()), item, r.page);
    dialog->show();
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    // The store keeps the item at 99 ms and drops it once the 100 ms delay has passed.
    r.rig.scheduler.advance(99ms);
    QCOMPARE(library.downloadedItems().size(), 1);
    r.rig.scheduler.advance(1ms);
    QVERIFY(library.downloadedItems().isEmpty());
}

// A new dialog does not animate before show() and starts animating once shown, even right after
// the previous one was dismissed.
void TestDeleteConfirmation::appearsAnewEachTime()
{
    DialogRig r;
    const LocalWallpaperItem item = r.file(QStringLiteral("a.png"));
    auto* first = r.local(item);
    QVERIFY(first->isAnimating());
    first->dismissWithAnimation();
    auto* second = new CustomLocalDeleteConfirmationView(LibraryServices::from(r.rig.pageServices()), item, r.page);
    QVERIFY(!second->isAnimating());
    second->show();
    QVERIFY(second->isAnimating());
    QVERIFY(second->isPresented());
}

// One row per dialog type: the local-folder dialog and the downloads dialog.
void TestDeleteConfirmation::staysOpenAcrossALanguageSwitch_data()
{
    QTest::addColumn<bool>("downloads");
    QTest::newRow("local folder") << false;
    QTest::newRow("downloads") << true;
}

// A language change makes the page anew; the open dialog moves onto the new page,
// speaks the new language, and still deletes.
void TestDeleteConfirmation::staysOpenAcrossALanguageSwitch()
{
    QFETCH(bool, downloads);
    DialogRig r;
    LocalizationManager& l = r.rig.app().localization();
    // Counts the pages the factory makes; the check below expects 2 after the single language
    // switch.
    int pagesMade = 0;
    auto* listener = new LanguageChangeListener(
        [&pagesMade] {
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("page"));
            ++pagesMade;
            return page;
        },
        l, r.page);
    // The listener fills the rig's page, so its content is page-sized.
    listener->setGeometry(r.page->rect());
    listener->show();
    // Guarded pointer to the first page, to check it is destroyed after the switch.
    QPointer<QWidget> oldPage = listener->content();
    // The file is listed on the rig's page; the new page gets its own list further down.
    const LocalWallpaperItem item = r.file(QStringLiteral("a.png"));
    DownloadedItem record;
    record.id = QStringLiteral("A");
    QPointer<DeleteConfirmationOverlay> dialog;
    if (downloads)
        dialog = new CustomDeleteConfirmationView(LibraryServices::from(r.rig.pageServices()), record, oldPage);
    else
        dialog = new CustomLocalDeleteConfirmationView(LibraryServices::from(r.rig.pageServices()), item, oldPage);
    dialog->show();

    l.setLanguage(Language::german);
    // processEvents lets the new page show. Flushing DeferredDelete events then lets the old page
    // be destroyed before the checks.
    QCoreApplication::processEvents(); // the new page shows
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(pagesMade, 2);
    QVERIFY(oldPage.isNull());
    QVERIFY(dialog);
    // The dialog now belongs to the new page and covers its whole rect.
    QCOMPARE(dialog->parentWidget(), listener->content());
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isPresented());
    QCOMPARE(dialog->geometry(), listener->content()->rect());
    QCOMPARE(dialog->cancelButton()->text(), l.localizedString(QStringLiteral("cancel"), Language::german));
    QCOMPARE(
        dialog->deleteButton()->text(),
        l.localizedString(downloads ? QStringLiteral("delete") : QStringLiteral("move_to_trash"), Language::german));
    QCOMPARE(dialog->titleLabel()->text(), l.localizedString(QStringLiteral("confirm_delete"), Language::german));
    // Checks that the German text really differs from the English one.
    QVERIFY(dialog->cancelButton()->text() != l.localizedString(QStringLiteral("cancel"), Language::english));

    // It follows the new page's size, and its answer still counts, on the new page's list.
    listener->resize(700, 500);
    // After the resize the dialog still matches the new page's rect.
    QCOMPARE(dialog->geometry(), listener->content()->rect());
    // Only the local dialog deletes a file. Its deletion removes the entry from the list attached
    // to the new page, not the old one.
    if (!downloads) {
        r.listFolder(listener->content());
        QVERIFY(r.listed(item, listener->content()));
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        r.rig.scheduler.advance(100ms);
        QCOMPARE(r.rig.trash.trashed, QStringList{item.imagePath});
        QVERIFY(!r.listed(item, listener->content()));
    }
}

// Grabs both dialogs for visual review. The local one is dismissed before the downloads dialog is
// shown over the same page.
void TestDeleteConfirmation::screenshots()
{
    DialogRig r;
    auto* dialog = r.local(r.file(QStringLiteral("a.png")));
    QVERIFY(r.rig.host->grab().save(outputFolder() + QStringLiteral("/delete_local.png")));
    dialog->dismissWithAnimation();
    DownloadedItem item;
    item.id = QStringLiteral("B");
    auto* downloads = new CustomDeleteConfirmationView(LibraryServices::from(r.rig.pageServices()), item, r.page);
    downloads->show();
    QVERIFY(r.rig.host->grab().save(outputFolder() + QStringLiteral("/delete_download.png")));
}

MURALIS_TEST_MAIN(TestDeleteConfirmation)

} // namespace tst_deleteconfirmation

#include "tst_deleteconfirmation.moc"
