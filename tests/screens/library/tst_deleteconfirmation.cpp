#include "app/LanguageChangeListener.h"
#include "catalog/DataManager.h"
#include "core/LocalizationManager.h"
#include "core/NotificationNames.h"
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

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

using Language = LocalizationManager::SupportedLanguage;

// The rig with a page-sized panel that the dialogs cover, and the deletions heard.
struct DialogRig {
    ServicesRig rig;
    QTemporaryDir folder;
    QWidget* page = nullptr;
    QList<LocalWallpaperItem> deleted; // "localWallpaperDeleted" objects

    DialogRig()
    {
        page = new QWidget;
        rig.show(page, QSize(900, 600));
        rig.center.addObserver(NotificationNames::localWallpaperDeleted, nullptr,
                               [this](const Notification& n) { deleted.append(n.object.value<LocalWallpaperItem>()); });
    }

    LocalWallpaperItem file(const QString& name)
    {
        const LocalWallpaperItem item{"3", QFileInfo(name).completeBaseName(), folder.filePath(name), false, 64, 36};
        [&] { QVERIFY(MediaFixtures::picture(item.imagePath, QSize(64, 36))); }();
        return item;
    }

    CustomLocalDeleteConfirmationView* local(const LocalWallpaperItem& item)
    {
        auto* dialog = new CustomLocalDeleteConfirmationView(LibraryServices::from(rig.app()), item, page);
        dialog->show();
        return dialog;
    }
};

} // namespace

// The two delete confirmations: their texts, how they close, and when the
// deletion runs and what it removes.
class TestDeleteConfirmation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void localDialogSpeaksTheCurrentLanguage();
    void downloadsDialogSpeaksTheInterfaceLanguage_data();
    void downloadsDialogSpeaksTheInterfaceLanguage();
    void closesAndDeletesByAnswer_data();
    void closesAndDeletesByAnswer();
    void deletesAfterTheDialogIsGone();
    void deletesOnlyRegularFiles_data();
    void deletesOnlyRegularFiles();
    void downloadsDialogHandsTheItemToTheStore();
    void appearsAnewEachTime();
    void staysOpenAcrossALanguageSwitch_data();
    void staysOpenAcrossALanguageSwitch();
    void screenshots();
};

void TestDeleteConfirmation::localDialogSpeaksTheCurrentLanguage()
{
    DialogRig r;
    LocalizationManager& l = r.rig.app().localization();
    l.setLanguage(Language::german);
    auto* dialog = r.local(r.file("a.png"));
    QCOMPARE(dialog->cancelButton()->text(), l.localizedString("cancel", Language::german));
    QCOMPARE(dialog->deleteButton()->text(), l.localizedString("delete", Language::german));
    QVERIFY(dialog->cancelButton()->text() != l.localizedString("cancel", Language::english));
    QCOMPARE(dialog->titleLabel()->text(), l.localizedString("confirm_delete"));
    QCOMPARE(dialog->messageLabel()->text(), l.localizedString("confirm_delete_wallpaper_message"));
}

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
    DownloadedItem item;
    item.id = "A";
    item.isVideo = true;
    auto* dialog = new CustomDeleteConfirmationView(LibraryServices::from(r.rig.app()), item, r.page);
    dialog->show();
    QTEST(dialog->cancelButton()->text(), "cancel");
    QTEST(dialog->deleteButton()->text(), "remove");
    QCOMPARE(dialog->messageLabel()->text(), r.rig.app().localization().localizedString("confirm_delete_item"));
}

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
    const LocalWallpaperItem item = r.file("a.png");
    auto* dialog = r.local(item);
    QSignalSpy dismissals(dialog, &DeleteConfirmationOverlay::dismissed);
    if (answer == "cancel")
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else if (answer == "delete")
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    else if (answer == "backdrop")
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));
    else
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->card()->geometry().topLeft() + QPoint(6, 6));
    // The dialog closes at once; the deletion waits 0.1 s.
    QCOMPARE(dismissals.size(), dismissed ? 1 : 0);
    QVERIFY(QFile::exists(item.imagePath));
    r.rig.scheduler.advance(99ms);
    QVERIFY(QFile::exists(item.imagePath));
    r.rig.scheduler.advance(1ms);
    QCOMPARE(!QFile::exists(item.imagePath), deleted);
    QCOMPARE(r.deleted, deleted ? QList<LocalWallpaperItem>{item} : QList<LocalWallpaperItem>{});
    QCOMPARE(dismissals.size(), dismissed ? 1 : 0); // once only
}

void TestDeleteConfirmation::deletesAfterTheDialogIsGone()
{
    DialogRig r;
    const LocalWallpaperItem item = r.file("a.png");
    QPointer<CustomLocalDeleteConfirmationView> dialog = r.local(item);
    QTest::ignoreMessage(QtInfoMsg, "Successfully deleted wallpaper: a");
    dialog->confirmDelete();
    delete r.page; // the page went away meanwhile, and the dialog with it
    QVERIFY(!dialog);
    r.rig.scheduler.advance(100ms);
    QVERIFY(!QFile::exists(item.imagePath));
    QCOMPARE(r.deleted.size(), 1);
}

void TestDeleteConfirmation::deletesOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("removed");
    QTest::newRow("file") << "file" << true;
    QTest::newRow("link: the link goes, its target stays") << "link" << true;
    QTest::newRow("file already gone") << "missing" << false;
    QTest::newRow("folder of that name") << "folder" << false;
}

void TestDeleteConfirmation::deletesOnlyRegularFiles()
{
    QFETCH(QString, entry);
    QFETCH(bool, removed);
    DialogRig r;
    const LocalWallpaperItem item{"0", "a", r.folder.filePath("a.png"), false, 1, 1};
    QTemporaryDir outside;
    const QString target = outside.filePath("target.png");
    QVERIFY(MediaFixtures::file(target, "target"));
    if (entry == "file")
        QVERIFY(MediaFixtures::file(item.imagePath, "a"));
    else if (entry == "link")
        QVERIFY(QFile::link(target, item.imagePath));
    else if (entry == "folder") {
        QVERIFY(QDir().mkpath(item.imagePath + "/inside"));
        QVERIFY(MediaFixtures::file(item.imagePath + "/inside/keep.png", "keep"));
    }
    QTest::ignoreMessage(
        QtInfoMsg,
        QRegularExpression(removed ? "^Successfully deleted wallpaper: a$" : "^Failed to delete wallpaper: .+"));
    const bool done = CustomLocalDeleteConfirmationView::deleteWallpaperFile(item, r.rig.center, r.rig.app().notices());
    QCOMPARE(done, removed);
    QCOMPARE(r.deleted.size(), removed ? 1 : 0);
    QCOMPARE(QFileInfo::exists(item.imagePath) || QFileInfo(item.imagePath).isSymLink(), entry == "folder");
    QVERIFY(QFile::exists(target));
    if (entry == "folder")
        QVERIFY(QFile::exists(item.imagePath + "/inside/keep.png"));
    // A failure is told, not only logged.
    r.rig.scheduler.runPending();
    QCOMPARE(errorNotices(r.rig.app().notices()).size(), removed ? 0 : 1);
}

void TestDeleteConfirmation::downloadsDialogHandsTheItemToTheStore()
{
    DialogRig r;
    CatalogueFixtures::serveMedia(r.rig.server);
    DataManager& library = r.rig.app().library();
    QVERIFY(r.rig.pumpUntil([&] { return library.isLoaded(); }));
    WallpaperItem photo;
    photo.id = "photo_7";
    photo.width = 64;
    photo.height = 36;
    photo.originalUrl = photo.previewUrl = photo.thumbnailUrl
        = r.rig.server.url("/media/photos/7/large.jpg?w=64&h=36").toString();
    library.downloadWallpaper(photo, "large");
    QVERIFY(r.rig.pumpUntil([&] { return library.downloadedItems().size() == 1; }));
    const DownloadedItem item = library.downloadedItems().first();

    auto* dialog = new CustomDeleteConfirmationView(LibraryServices::from(r.rig.app()), item, r.page);
    dialog->show();
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    r.rig.scheduler.advance(99ms);
    QCOMPARE(library.downloadedItems().size(), 1);
    r.rig.scheduler.advance(1ms);
    QVERIFY(library.downloadedItems().isEmpty());
}

void TestDeleteConfirmation::appearsAnewEachTime()
{
    DialogRig r;
    const LocalWallpaperItem item = r.file("a.png");
    auto* first = r.local(item);
    QVERIFY(first->isAnimating());
    first->dismissWithAnimation();
    auto* second = new CustomLocalDeleteConfirmationView(LibraryServices::from(r.rig.app()), item, r.page);
    QVERIFY(!second->isAnimating());
    second->show();
    QVERIFY(second->isAnimating());
    QVERIFY(second->isPresented());
}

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
    int pagesMade = 0;
    auto* listener = new LanguageChangeListener(
        [&pagesMade] {
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("page"));
            ++pagesMade;
            return page;
        },
        r.rig.center, r.page);
    listener->setGeometry(r.page->rect());
    listener->show();
    QPointer<QWidget> oldPage = listener->content();
    const LocalWallpaperItem item = r.file("a.png");
    DownloadedItem record;
    record.id = "A";
    QPointer<DeleteConfirmationOverlay> dialog;
    if (downloads)
        dialog = new CustomDeleteConfirmationView(LibraryServices::from(r.rig.app()), record, oldPage);
    else
        dialog = new CustomLocalDeleteConfirmationView(LibraryServices::from(r.rig.app()), item, oldPage);
    dialog->show();

    l.setLanguage(Language::german);
    QCoreApplication::processEvents(); // the new page shows
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(pagesMade, 2);
    QVERIFY(oldPage.isNull());
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), listener->content());
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isPresented());
    QCOMPARE(dialog->geometry(), listener->content()->rect());
    QCOMPARE(dialog->cancelButton()->text(), l.localizedString("cancel", Language::german));
    QCOMPARE(dialog->deleteButton()->text(), l.localizedString("delete", Language::german));
    QCOMPARE(dialog->titleLabel()->text(), l.localizedString("confirm_delete", Language::german));
    QVERIFY(dialog->cancelButton()->text() != l.localizedString("cancel", Language::english));

    // It follows the new page's size, and its answer still counts.
    listener->resize(700, 500);
    QCOMPARE(dialog->geometry(), listener->content()->rect());
    if (!downloads) {
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        r.rig.scheduler.advance(100ms);
        QVERIFY(!QFile::exists(item.imagePath));
        QCOMPARE(r.deleted.size(), 1);
    }
}

void TestDeleteConfirmation::screenshots()
{
    DialogRig r;
    auto* dialog = r.local(r.file("a.png"));
    QVERIFY(r.rig.host->grab().save(outputFolder() + "/delete_local.png"));
    dialog->dismissWithAnimation();
    DownloadedItem item;
    item.id = "B";
    auto* downloads = new CustomDeleteConfirmationView(LibraryServices::from(r.rig.app()), item, r.page);
    downloads->show();
    QVERIFY(r.rig.host->grab().save(outputFolder() + "/delete_download.png"));
}

MURALIS_TEST_MAIN(TestDeleteConfirmation)
#include "tst_deleteconfirmation.moc"
