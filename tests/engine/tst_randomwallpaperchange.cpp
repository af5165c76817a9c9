// The random wallpaper change of the status menu and the change timer: how it
// draws a source, waits for the catalogue, picks a file of the local folder, and
// what it tells the user.

#include "core/LocalizationManager.h"
#include "engine/RandomWallpaperChange.h"
#include "engine/WallpaperManager.h"
#include "platform/fake/FakeScheduler.h"
#include "support/ProgramRig.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace tst_randomwallpaperchange {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

// Looks up the localized text for a key, so expectations follow the language set in initTestCase.
QString t(const char* key)
{
    return L(QString::fromLatin1(key));
}

// Writes one byte, so the file exists and is regular without being a valid image. A failing
// QVERIFY here returns from this helper only, but the test is still marked failed.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// The program's services, their random source handing out `draws`.
struct Program : ProgramRig {
    using ProgramRig::ProgramRig;

    // References into the rig, so tests reach its scheduler and notifier directly and assigning
    // draws replaces the rig's queue.
    FakeScheduler& scheduler = rig.scheduler;
    FakeSystemNotifier& notifier = rig.notifier;
    std::deque<int>& draws = rig.draws; // indices handed out by the random source, then 0

    // The program's own change.
    RandomWallpaperChange& change() { return app().randomWallpaperChange(); }
    // Another change over the same services, drawing from the rig's draws unless told.
    std::unique_ptr<RandomWallpaperChange> makeChange(RandomWallpaperChange::RandomIndex randomIndex = {})
    {
        // An empty randomIndex means the rig's draws; one that is passed, such as
        // systemRandomIndex, is used as given.
        if (!randomIndex)
            randomIndex = [this](int count) { return rig.nextDraw(count); };
        AppServices& services = app();
        // Built over the app's own settings, catalogue and wallpapers, so what it sets shows in
        // itemsSet and filesSet, as it does for the program's own change.
        return std::make_unique<RandomWallpaperChange>(services.settings(), services.catalogue(), services.wallpapers(),
                                                       services.notices(), rig.notifier, rig.scheduler,
                                                       std::move(randomIndex));
    }
};

} // namespace

class TestRandomWallpaperChange : public QObject {
    Q_OBJECT

private slots:
    // The expected texts from t() and the literal ones compare only in English.
    void initTestCase() { LocalizationManager::shared().setLanguage(LocalizationManager::SupportedLanguage::english); }

    void changeWallpaperChoosesBySourceAndMode_data()
    {
        QTest::addColumn<QList<WallpaperSource>>("sources");
        QTest::addColumn<WallpaperChangeMode>("mode");
        QTest::addColumn<int>("draw");
        QTest::addColumn<QStringList>("notifications"); // their texts' keys
        QTest::addColumn<QString>("outcome");           // "online", "local" or "nothing"
        using S = WallpaperSource;
        using M = WallpaperChangeMode;
        // With no source, the tip to pick one is the only notification, and nothing is set.
        QTest::newRow("no source") << QList<S>{} << M::random << 0
                                   << QStringList{QStringLiteral("please_select_wallpaper_source")} << "nothing";
        // The missing source is reported even in manual mode, before the manual tip.
        QTest::newRow("no source beats manual")
            << QList<S>{} << M::manual << 0 << QStringList{QStringLiteral("please_select_wallpaper_source")}
            << "nothing";
        // Manual mode with sources shows the manual tip and changes nothing.
        QTest::newRow("manual") << QList<S>{S::online, S::local} << M::manual << 0
                                << QStringList{QStringLiteral("manual_mode_tip")} << "nothing";
        QTest::newRow("online, random") << QList<S>{S::online} << M::random << 0 << QStringList{} << "online";
        QTest::newRow("online, sequential") << QList<S>{S::online} << M::sequential << 0 << QStringList{} << "online";
        QTest::newRow("local") << QList<S>{S::local} << M::random << 0 << QStringList{} << "local";
        // With both sources, draw 0 means online and draw 1 means local, whatever the list's
        // order: the two rows give the sources in opposite orders.
        QTest::newRow("both, first draw")
            << QList<S>{S::local, S::online} << M::random << 0 << QStringList{} << "online";
        QTest::newRow("both, second draw")
            << QList<S>{S::online, S::local} << M::random << 1 << QStringList{} << "local";
    }
    void changeWallpaperChoosesBySourceAndMode()
    {
        QFETCH(QList<WallpaperSource>, sources);
        QFETCH(WallpaperChangeMode, mode);
        QFETCH(int, draw);
        QFETCH(QStringList, notifications);
        QFETCH(QString, outcome);
        // One local candidate, so a local outcome has a file to set.
        QTemporaryDir folder;
        touch(folder.filePath(QStringLiteral("a.jpg")));
        Program program;
        program.settings().setWallpaperSources(WallpaperSourceSet(sources.begin(), sources.end()));
        program.settings().setWallpaperChangeMode(mode);
        program.settings().setLocalWallpaperPath(QUrl::fromLocalFile(folder.path()));
        // One catalogue result, so an online outcome has an item to set.
        program.loadResults({1});
        program.draws = {draw};
        program.change().changeWallpaper();
        program.scheduler.runPending();
        QStringList texts;
        // Keys become the expected texts, compared in order; every notification's title is the app
        // name.
        for (const QString& key : std::as_const(notifications))
            texts << t(key.toLatin1().constData());
        QCOMPARE(program.notifier.bodies(), texts);
        for (const auto& message : std::as_const(program.notifier.messages))
            QCOMPARE(message.title, t("app_name"));
        // Exactly one of the two counts is 1 for an online or local outcome; both are 0 for
        // nothing.
        QCOMPARE(program.itemsSet().size(), outcome == QStringLiteral("online") ? 1 : 0);
        QCOMPARE(program.filesSet().size(), outcome == QStringLiteral("local") ? 1 : 0);
        QVERIFY(program.errors().isEmpty());
    }

    // Uses the system's random source. An even split gives 200 each, and the 140 floor leaves room
    // for chance.
    void bothSourcesAreDrawnAboutEvenly()
    {
        QTemporaryDir folder;
        touch(folder.filePath(QStringLiteral("a.png")));
        Program program;
        program.settings().setWallpaperSources({WallpaperSource::online, WallpaperSource::local});
        program.settings().setLocalWallpaperPath(QUrl::fromLocalFile(folder.path()));
        program.loadResults({1});
        // The system's random source.
        const auto change = program.makeChange(&RandomWallpaperChange::systemRandomIndex);
        for (int i = 0; i < 400; ++i)
            change->changeWallpaper();
        program.scheduler.runPending();
        const auto online = program.itemsSet().size();
        const auto local = program.filesSet().size();
        // Every change sets exactly one thing, online or local.
        QCOMPARE(online + local, 400);
        QVERIFY2(online > 140 && local > 140, qPrintable(QString::number(online)));
    }

    void sequentialOrderGoesRoundEachSource_data()
    {
        QTest::addColumn<QList<WallpaperSource>>("sources");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QStringList>("expected"); // file names and result places ("#0" the first) set, in order
        using S = WallpaperSource;
        // Three results: the fourth change goes round to the first.
        QTest::newRow("online: the results in order, round again")
            << QList<S>{S::online} << QStringList{} << 4
            << QStringList{QStringLiteral("#0"), QStringLiteral("#1"), QStringLiteral("#2"), QStringLiteral("#0")};
        // Names sort naturally: a2 before a10 before b, then round again to a2.
        QTest::newRow("local: the files in name order, round again")
            << QList<S>{S::local}
            << QStringList{QStringLiteral("b.png"), QStringLiteral("a10.jpg"), QStringLiteral("a2.jpg")} << 4
            << QStringList{QStringLiteral("a2.jpg"), QStringLiteral("a10.jpg"), QStringLiteral("b.png"),
                           QStringLiteral("a2.jpg")};
        // With both sources the turns start online whatever the list's order, and each source
        // keeps its own place: #0, x, #1, y, #2.
        QTest::newRow("both: the sources take turns, online first")
            << QList<S>{S::local, S::online} << QStringList{QStringLiteral("x.jpg"), QStringLiteral("y.jpg")} << 5
            << QStringList{QStringLiteral("#0"), QStringLiteral("x.jpg"), QStringLiteral("#1"), QStringLiteral("y.jpg"),
                           QStringLiteral("#2")};
    }
    void sequentialOrderGoesRoundEachSource()
    {
        QFETCH(QList<WallpaperSource>, sources);
        QFETCH(QStringList, files);
        QFETCH(int, changes);
        QFETCH(QStringList, expected);
        QTemporaryDir folder;
        for (const QString& name : files)
            touch(folder.filePath(name));
        Program program;
        program.settings().setWallpaperSources(WallpaperSourceSet(sources.begin(), sources.end()));
        program.settings().setWallpaperChangeMode(WallpaperChangeMode::sequential);
        program.settings().setLocalWallpaperPath(QUrl::fromLocalFile(folder.path()));
        // Three catalogue results.
        program.loadResults({5, 6, 7});
        // A random mode would pick by these; sequential mode must ignore them.
        program.draws = {2, 1, 2, 1, 2, 1}; // a random order would follow these
        // The catalogue's order of its results (it shuffles each page).
        QStringList shown;
        // The catalogue shuffles, so its shown order is recorded and each set item is mapped to
        // its place in it.
        for (const WallpaperItem& item : program.app().catalogue().wallpapers())
            shown << item.id;
        QCOMPARE(shown.size(), 3);
        QStringList set;
        for (int i = 0; i < changes; ++i) {
            const qsizetype items = program.itemsSet().size();
            const qsizetype localFiles = program.filesSet().size();
            // Each change runs to its end before the next one.
            bool ended = false;
            // The callback marks the end, and pumpUntil runs the loop until it does, so no two
            // changes overlap.
            program.change().changeWallpaper([&ended](RandomWallpaperChange::Outcome) { ended = true; });
            program.rig.pumpUntil([&ended] { return ended; });
            // A new item is recorded as "#" plus its index in the shown order.
            if (program.itemsSet().size() > items)
                set << QStringLiteral("#%1").arg(shown.indexOf(program.itemsSet().constLast()));
            if (program.filesSet().size() > localFiles)
                set << QFileInfo(program.filesSet().constLast()).fileName();
        }
        QCOMPARE(set, expected);
        QCOMPARE(program.errors(), QStringList());
    }

    void sequentialOrderGoesOnAfterARemovedFile()
    {
        QTemporaryDir folder;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            touch(folder.filePath(QString::fromLatin1(name)));
        Program program;
        program.settings().setWallpaperSources({WallpaperSource::local});
        program.settings().setWallpaperChangeMode(WallpaperChangeMode::sequential);
        program.settings().setLocalWallpaperPath(QUrl::fromLocalFile(folder.path()));
        // The first two changes set a.jpg, then b.jpg.
        for (int i = 0; i < 2; ++i) {
            program.change().changeWallpaper();
            program.scheduler.runPending();
        }
        // With b.jpg removed, the next change sets c.jpg: the order goes on after the last file
        // set instead of starting over at a.jpg.
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("b.jpg"))));
        program.change().changeWallpaper();
        program.scheduler.runPending();
        QCOMPARE(program.filesSet(),
                 (QStringList{folder.filePath(QStringLiteral("a.jpg")), folder.filePath(QStringLiteral("b.jpg")),
                              folder.filePath(QStringLiteral("c.jpg"))}));
    }

    void onlineChangeWaitsForTheSearch()
    {
        Program program;
        const auto change = program.makeChange();
        // The set item is results.at(2), the third result, matching the draw of 2.
        program.draws = {0, 2};
        program.serveResults({1, 2, 3});
        // Held requests keep the search open so the waiting can be seen.
        program.rig.server.setHolding(true);
        change->changeWallpaper();
        // The loading notice appears at once, before any result.
        QCOMPARE(program.notifier.bodies(), QStringList{t("loading_online_wallpapers")});
        QVERIFY(program.rig.server.waitForRequests(1));
        const HttpRequest search = program.rig.server.requests().constLast();
        // The search asks for the default query and 30 results per page.
        QCOMPARE(search.queryValue(QStringLiteral("query")), QStringLiteral("nature photography"));
        QCOMPARE(search.queryValue(QStringLiteral("per_page")), QStringLiteral("30"));
        // Two seconds is under the three-second limit, so the change is still waiting and nothing
        // is set.
        program.scheduler.advance(2s);
        QVERIFY(program.itemsSet().isEmpty());
        program.rig.server.releaseAll();
        program.rig.server.setHolding(false);
        // Releasing the request lets the search end, and the waiting change then sets one item.
        QVERIFY(program.rig.pumpUntil([&] { return !program.itemsSet().isEmpty(); }));
        const QList<WallpaperItem> results = program.app().catalogue().wallpapers();
        QCOMPARE(results.size(), 3);
        QCOMPARE(program.itemsSet(), QStringList{results.at(2).id});
        // The 3.0 s mark passes: nothing more is drawn.
        program.scheduler.advance(5s);
        QCOMPARE(program.itemsSet().size(), 1);
        QVERIFY(program.errors().isEmpty());
    }

    // A search that does not end in time: the change ends 3.0 s later with what there
    // is, and the search's late end sets nothing.
    void onlineChangeEndsAfterThreeSecondsAtTheLatest()
    {
        Program program;
        program.serveResults({7});
        program.rig.server.setHolding(true);
        const auto change = program.makeChange();
        change->changeToRandomOnlineWallpaper();
        QVERIFY(program.rig.server.waitForRequests(1));
        // At 2999 ms there is neither an item nor an error; the extra millisecond reaches 3000 ms
        // and brings the error alone.
        program.scheduler.advance(2999ms);
        QVERIFY(program.itemsSet().isEmpty());
        QVERIFY(program.errors().isEmpty());
        program.scheduler.advance(1ms);
        QVERIFY(program.itemsSet().isEmpty());
        QCOMPARE(program.errors(), QStringList{t("cannot_get_online_wallpapers")});

        // The late end of the search sets no item and adds no second error.
        program.rig.server.releaseAll();
        program.rig.server.setHolding(false);
        QVERIFY(program.rig.pumpUntil([&] { return !program.app().catalogue().isLoading(); }));
        program.scheduler.runPending();
        QVERIFY(program.itemsSet().isEmpty());
        QCOMPARE(program.errors().size(), 1);
    }

    // A search that cannot start (no catalogue key) ends at once, and the change with it.
    void onlineChangeEndsAtOnceWhenTheSearchCannotStart()
    {
        // Clearing the default key makes the search unable to start.
        Program program(ServicesRig::Options{.configure = [](AppConfig& config) { config.defaultApiKey.clear(); }});
        const auto change = program.makeChange();
        change->changeToRandomOnlineWallpaper();
        program.scheduler.runPending();
        QVERIFY(program.errors().contains(t("cannot_get_online_wallpapers")));
        // Shown once (the notice itself goes after its few seconds).
        program.scheduler.advance(5s);
        // After five more seconds the text is still logged only once, so the failure is not
        // reported again.
        QCOMPARE(program.log.count(t("cannot_get_online_wallpapers")), 1);
        QVERIFY(program.itemsSet().isEmpty());
    }

    void onlineChangeWithoutResultsAfterTheSearch()
    {
        Program program;
        // The search succeeds with an empty page, which counts as a failure to get wallpapers.
        program.serveResults({});
        const auto change = program.makeChange();
        change->changeToRandomOnlineWallpaper();
        QVERIFY(program.rig.pumpUntil([&] { return !program.errors().isEmpty(); }));
        QVERIFY(program.itemsSet().isEmpty());
        QCOMPARE(program.errors(), QStringList{t("cannot_get_online_wallpapers")});
    }

    void searchEndingAfterTheChangeIsGoneIsHarmless()
    {
        Program program;
        program.serveResults({1});
        program.rig.server.setHolding(true);
        auto change = program.makeChange();
        change->changeToRandomOnlineWallpaper();
        QVERIFY(program.rig.server.waitForRequests(1));
        // The change is destroyed while its search is still held; releasing afterwards must set
        // nothing.
        change.reset();
        program.rig.server.releaseAll();
        program.rig.server.setHolding(false);
        QVERIFY(program.rig.pumpUntil([&] { return !program.app().catalogue().isLoading(); }));
        program.scheduler.runPending();
        QVERIFY(program.itemsSet().isEmpty());
    }

    void localChangePicksAnAcceptedRegularFile_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("candidates"); // in name order
        // Extensions match in any case; HEIC is not accepted.
        QTest::newRow("upper-case JPG, HEIC skipped") << QStringList{QStringLiteral("b.JPG"), QStringLiteral("c.heic")}
                                                      << QStringList{} << QStringList{QStringLiteral("b.JPG")};
        // Of 15 files, 12 are candidates: .txt, .webp and the file without an extension are left
        // out.
        QTest::newRow("every accepted kind")
            << QStringList{QStringLiteral("1.jpg"),  QStringLiteral("2.jpeg"), QStringLiteral("3.png"),
                           QStringLiteral("4.tiff"), QStringLiteral("5.bmp"),  QStringLiteral("6.gif"),
                           QStringLiteral("7.mp4"),  QStringLiteral("8.mov"),  QStringLiteral("9.avi"),
                           QStringLiteral("a.mkv"),  QStringLiteral("b.webm"), QStringLiteral("c.m4v"),
                           QStringLiteral("d.txt"),  QStringLiteral("e.webp"), QStringLiteral("f")}
            << QStringList{}
            << QStringList{QStringLiteral("1.jpg"),  QStringLiteral("2.jpeg"), QStringLiteral("3.png"),
                           QStringLiteral("4.tiff"), QStringLiteral("5.bmp"),  QStringLiteral("6.gif"),
                           QStringLiteral("7.mp4"),  QStringLiteral("8.mov"),  QStringLiteral("9.avi"),
                           QStringLiteral("a.mkv"),  QStringLiteral("b.webm"), QStringLiteral("c.m4v")};
        // A hidden file counts, a folder named like a picture does not, and the subfolder's file
        // is not reached.
        QTest::newRow("hidden files count, folders do not")
            << QStringList{QStringLiteral(".hidden.png")}
            << QStringList{QStringLiteral("folder.jpg"), QStringLiteral("sub")}
            << QStringList{QStringLiteral(".hidden.png")};
        // The desktop turns these names down (as sway does a line break); the program shows videos itself.
        QTest::newRow("a picture whose name the desktop refuses is left out, a video is not")
            << QStringList{QStringLiteral("a-refused.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c-refused.mp4")}
            << QStringList{} << QStringList{QStringLiteral("b.jpg"), QStringLiteral("c-refused.mp4")};
    }
    void localChangePicksAnAcceptedRegularFile()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, candidates);
        QTemporaryDir folder;
        for (const QString& name : files)
            touch(folder.filePath(name));
        for (const QString& name : folders)
            QVERIFY(QDir(folder.path()).mkdir(name));
        if (folders.contains(u"sub"))
            touch(folder.filePath(QStringLiteral("sub/deeper.png"))); // no recursion

        // A fresh program for each draw: draw i must set the i-th candidate in name order, which
        // proves both the set and its order.
        for (int draw = 0; draw < candidates.size(); ++draw) {
            Program program;
            // The fake desktop refuses names holding "refused"; the filter drops pictures but
            // keeps videos.
            program.rig.desktop.refuseNamesWith(QStringLiteral("refused"));
            program.settings().setLocalWallpaperPath(QUrl::fromLocalFile(folder.path()));
            program.draws = {draw};
            const auto change = program.makeChange();
            change->setRandomLocalWallpaper();
            // The folder is read in the background: nothing is set until that work has run.
            QVERIFY(program.filesSet().isEmpty());
            program.scheduler.runPending();
            QCOMPARE(program.filesSet(), QStringList{folder.filePath(candidates.at(draw))});
            QVERIFY(program.errors().isEmpty());
        }
    }

    // A FIFO with an accepted extension is not a regular file, so the folder counts as holding no
    // supported wallpaper.
    void localChangeSkipsPipes()
    {
        QTemporaryDir folder;
        QVERIFY(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("stream.mp4"))).constData(), 0600) == 0);
        Program program;
        program.settings().setLocalWallpaperPath(QUrl::fromLocalFile(folder.path()));
        const auto change = program.makeChange();
        change->setRandomLocalWallpaper();
        program.scheduler.runPending();
        QVERIFY(program.filesSet().isEmpty());
        QCOMPARE(program.errors(), QStringList{t("no_supported_wallpapers_found")});
    }

    void localChangeEndsQuietlyWhenTheChangeHasGone()
    {
        QTemporaryDir folder;
        touch(folder.filePath(QStringLiteral("a.png")));
        Program program;
        program.settings().setLocalWallpaperPath(QUrl::fromLocalFile(folder.path()));
        auto change = program.makeChange();
        change->setRandomLocalWallpaper();
        // The change is destroyed after it starts reading the folder but before that work runs;
        // nothing is set and no error appears.
        change.reset();
        program.scheduler.runPending();
        QVERIFY(program.filesSet().isEmpty());
        QVERIFY(program.errors().isEmpty());
    }

    void localChangeErrors_data()
    {
        QTest::addColumn<QString>("setup"); // "empty", "only heic", "missing", "no folder set", "a file"
        QTest::addColumn<QString>("expectedPrefix");
        QTest::newRow("empty folder") << "empty" << t("no_supported_wallpapers_found");
        QTest::newRow("only HEIC") << "only heic" << t("no_supported_wallpapers_found");
        QTest::newRow("only pictures the desktop refuses") << "refused" << t("no_supported_wallpapers_found");
        // Folder failures start with the "cannot read" text and ": ", and a reason follows.
        QTest::newRow("missing folder") << "missing"
                                        << QString(t("cannot_read_local_wallpaper_directory") + QStringLiteral(": "));
        QTest::newRow("no folder set") << "no folder set"
                                       << QString(t("cannot_read_local_wallpaper_directory") + QStringLiteral(": "));
        QTest::newRow("a file, not a folder")
            << "a file" << QString(t("cannot_read_local_wallpaper_directory") + QStringLiteral(": "));
    }
    void localChangeErrors()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expectedPrefix);
        QTemporaryDir folder;
        Program program;
        QUrl localFolder = QUrl::fromLocalFile(folder.path());
        program.rig.desktop.refuseNamesWith(QStringLiteral("\n"));
        if (setup == QStringLiteral("only heic"))
            touch(folder.filePath(QStringLiteral("a.heic")));
        else if (setup == QStringLiteral("refused"))
            touch(folder.filePath(QStringLiteral("line\nbreak.jpg")));
        else if (setup == QStringLiteral("missing"))
            localFolder = QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone")));
        else if (setup == QStringLiteral("no folder set"))
            localFolder = QUrl();
        else if (setup == QStringLiteral("a file")) {
            // The path points to a regular file, not a folder, which counts as a folder that
            // cannot be read.
            touch(folder.filePath(QStringLiteral("plain.jpg")));
            localFolder = QUrl::fromLocalFile(folder.filePath(QStringLiteral("plain.jpg")));
        }
        program.settings().setLocalWallpaperPath(localFolder);
        const auto change = program.makeChange();
        change->setRandomLocalWallpaper();
        program.scheduler.runPending();
        QVERIFY(program.filesSet().isEmpty());
        const QStringList errors = program.errors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(expectedPrefix), qPrintable(errors.first()));
        // A prefix ending in ": " must have a reason after it; any other expected text must match
        // exactly.
        if (expectedPrefix.endsWith(QStringLiteral(": ")))
            QVERIFY(errors.first().size() > expectedPrefix.size()); // the reason follows
        else
            QCOMPARE(errors.first(), expectedPrefix);
    }

    void completionsBecomeNotices_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("success");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<QStringList>("successes");
        QTest::addColumn<QStringList>("errors");
        const std::optional<QString> none;
        QTest::newRow("online set") << "online" << true << none << QStringList{t("random_wallpaper_set_success")}
                                    << QStringList{};
        // A given message is shown as it is, without translation.
        QTest::newRow("online failed with message")
            << "online" << false << std::optional<QString>(QStringLiteral("Datei fehlt")) << QStringList{}
            << QStringList{QStringLiteral("Datei fehlt")};
        QTest::newRow("online failed without message")
            << "online" << false << none << QStringList{} << QStringList{t("set_failed")};
        // A blank message counts as none, so the generic set_failed text is shown.
        QTest::newRow("online failed with blank message")
            << "online" << false << std::optional<QString>(QStringLiteral(" ")) << QStringList{}
            << QStringList{t("set_failed")};
        QTest::newRow("local set") << "local" << true << none << QStringList{t("local_wallpaper_set_success")}
                                   << QStringList{};
        QTest::newRow("local failed with message")
            << "local" << false << std::optional<QString>(QStringLiteral("Unsupported")) << QStringList{}
            << QStringList{QStringLiteral("Unsupported")};
        // The local source uses its own generic text, setting_failed, not set_failed.
        QTest::newRow("local failed without message")
            << "local" << false << none << QStringList{} << QStringList{t("setting_failed")};
    }
    void completionsBecomeNotices()
    {
        QFETCH(QString, source);
        QFETCH(bool, success);
        QFETCH(std::optional<QString>, message);
        QFETCH(QStringList, successes);
        QFETCH(QStringList, errors);
        Program program;
        const auto change = program.makeChange();
        if (source == QStringLiteral("online"))
            change->randomWallpaperCompletion(success, message);
        else
            change->localWallpaperCompletion(success, message);
        program.scheduler.runPending(); // notices come up on the main thread's next turn
        QCOMPARE(program.successes(), successes);
        QCOMPARE(program.errors(), errors);
    }

    // With the window closed (the tray's change), a failure reaches the person as a
    // desktop notification; with it open, as a notice in it.
    void failureWithTheWindowClosedIsADesktopNotification()
    {
        Program program;
        bool windowShown = false;
        // The app asks this callback whether the main window is shown. It is cleared at the end,
        // because windowShown is destroyed before program.
        program.app().followMainWindow([&windowShown] { return windowShown; });
        program.change().localWallpaperCompletion(false, QStringLiteral("Refused by the desktop"));
        program.scheduler.runPending();
        QVERIFY(program.errors().isEmpty());
        // With the window closed, the failure goes only to the notifier, with the message as its
        // body, and no in-window error appears.
        QCOMPARE(program.notifier.bodies(), QStringList{QStringLiteral("Refused by the desktop")});

        windowShown = true;
        program.change().randomWallpaperCompletion(false, QStringLiteral("Refused again"));
        program.scheduler.runPending();
        QCOMPARE(program.errors(), QStringList{QStringLiteral("Refused again")});
        // With the window open, the failure becomes an in-window error, and no second notification
        // is sent.
        QCOMPARE(program.notifier.bodies().size(), 1);
        program.app().followMainWindow({});
    }

    void reportsHowTheChangeEnded_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("changed");
        QTest::newRow("online picture set") << "online" << true;
        QTest::newRow("local picture set") << "local" << true;
        QTest::newRow("the screen refuses the picture") << "refused" << false;
        QTest::newRow("no results") << "no results" << false;
        QTest::newRow("empty local folder") << "empty folder" << false;
        QTest::newRow("no source") << "no source" << false;
        QTest::newRow("manual mode") << "manual" << false;
    }
    // The caller that asks for the outcome hears it once, in a later turn.
    void reportsHowTheChangeEnded()
    {
        QFETCH(QString, situation);
        QFETCH(bool, changed);
        QTemporaryDir folder;
        if (situation == QStringLiteral("local"))
            QVERIFY(QImage(QSize(8, 8), QImage::Format_RGB32).save(folder.filePath(QStringLiteral("a.png"))));
        Program program;
        // The "local" and "empty folder" situations use the local source; every other situation
        // uses online.
        const bool local = situation == QStringLiteral("local") || situation == QStringLiteral("empty folder");
        program.settings().setWallpaperSources({local ? WallpaperSource::local : WallpaperSource::online});
        program.settings().setLocalWallpaperPath(QUrl::fromLocalFile(folder.path()));
        if (situation == QStringLiteral("no source"))
            program.settings().setWallpaperSources({});
        if (situation == QStringLiteral("manual"))
            program.settings().setWallpaperChangeMode(WallpaperChangeMode::manual);
        // The fake desktop refuses the set.
        if (situation == QStringLiteral("refused"))
            program.rig.desktop.refuse(1);
        // "No results" serves an empty search; every other situation has one result loaded.
        if (situation == QStringLiteral("no results"))
            program.serveResults({});
        else
            program.loadResults({1});
        QList<RandomWallpaperChange::Outcome> outcomes;
        program.change().changeWallpaper([&outcomes](RandomWallpaperChange::Outcome outcome) { outcomes << outcome; });
        // The outcome never arrives during the call itself.
        QVERIFY(outcomes.isEmpty());
        QVERIFY(program.rig.pumpUntil([&] { return !outcomes.isEmpty(); }));
        // Ten seconds pass the three-second search limit and the notices' time, then queued events
        // run, so a second report would show up before the compare.
        program.scheduler.advance(10s);
        QCoreApplication::processEvents();
        QCOMPARE(outcomes,
                 QList<RandomWallpaperChange::Outcome>{changed ? RandomWallpaperChange::Outcome::changed
                                                               : RandomWallpaperChange::Outcome::failed});
    }
};

MURALIS_TEST_MAIN(TestRandomWallpaperChange)

} // namespace tst_randomwallpaperchange

#include "tst_randomwallpaperchange.moc"
