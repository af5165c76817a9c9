// The program's resident memory in the tray after an hour of use, beside a fresh
// start in the same state. The program itself runs in a child process of this bench
// (built as `main` builds it: the machine's facilities, every service, the tray and
// the main window), driven through its own windows:
//
//   make bench
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-release/bench/bench_memory_after_use [--rounds 12]
//       [--seconds 20] [--log FILE] [--detail]
//
// The sway row: the same inside a sway session (a headless one will do), where the
// program runs natively on Wayland and a stand-in StatusNotifierWatcher on a bus of
// the bench's own is the tray host:
//
//   QT_QPA_PLATFORM=wayland build-release/tests/muralis-sway-run --outputs 1 --
//       build-release/bench/bench_memory_after_use [--rounds 12] ...
//
// First the used start: the window opens on the online page and a 1080p video
// becomes the wallpaper; then each round, an hour's use compressed: a search, three
// pages of results, two photo previews, a video search with a video preview, three
// cards hovered (their previews play), a photo and a video downloaded, a favourite,
// and every other page visited. Then the window is closed to the tray (trayer is
// the tray host). Then the fresh start, on the same home folder: a start at login
// whose window never opens, with the same video played again as the program
// remembered it, the same library and the same settings. Each is measured over the
// same span after the same settling time; the goal is at most 20 MiB between them.
// With --detail each start also tells where its memory lies (heap, shared memory,
// libraries) and what the allocator holds in use and keeps free. Last, the used start
// opens its window again and plays a video preview in it.

#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/ContentViewWithLaunchScreen.h"
#include "app/LinuxPlatform.h"
#include "app/MainWindow.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PexelsAPIService.h"
#include "core/SettingsManager.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WallpaperManager.h"
#include "platform/JsonUserDefaults.h"
#include "platform/LocalSocketSingleInstance.h"
#include "platform/LoginItems.h"
#include "platform/Places.h"
#include "platform/ProcessSetup.h"
#include "screens/Program.h"
#include "screens/browse/WallpaperFilterView.h"
#include "screens/browse/WallpaperGridItem.h"
#include "screens/browse/WallpaperGridView.h"
#include "screens/browse/WallpaperPreviewView.h"
#include "screens/browse/WallpapersView.h"
#include "support/CatalogueFixtures.h"
#include "support/ChildEnvironment.h"
#include "support/PrivateSessionBus.h"
#include "support/ProcessFigures.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <sys/resource.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace muralis;
using namespace muralis::test;

namespace {

constexpr int kDefaultRounds = 12;
constexpr int kDefaultSeconds = 20;
// Settling after the window closed, at least: the program hands back the memory of what
// ended meanwhile 35 s after it went to the tray (Program::LateMemoryReleaseDelay).
constexpr int kLeastSettleSeconds = 45;
constexpr int kSampleMs = 1000;
constexpr int kMappingsShown = 60;
constexpr int kWaitMs = 30'000;
constexpr int kStandInPhotos = 40;
constexpr int kStandInVideos = 8;
constexpr int kPagesPerSearch = 3;
constexpr int kPhotoPreviews = 2;
constexpr int kHoveredCards = 3;
constexpr int kPreviewShownMs = 1500;
constexpr int kVideoPreviewShownMs = 3000;
constexpr int kHoverMs = 2000;
constexpr int kPageVisitMs = 700;
constexpr QSize kClipSize{1920, 1080};
constexpr double kClipSeconds = 10;
const QString kKey = QStringLiteral("memory0bench0key00000000000000000000000000000000000001");
const QStringList kSearchWords{QStringLiteral("mountain"), QStringLiteral("sea"),   QStringLiteral("city"),
                               QStringLiteral("forest"),   QStringLiteral("night"), QStringLiteral("snow")};

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

qint64 residentKiB()
{
    return processStatusKiB(QStringLiteral("self"), "VmRSS").value_or(-1);
}

bool waitFor(const std::function<bool()>& condition, int ms = kWaitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > ms)
            return false;
        runEventsFor(50);
    }
    return true;
}

// The processor time this process has used so far, in ms, and the pages it had to
// map again (minor faults: a page of a file or of its heap touched again).
QPair<double, qint64> processorAndFaults()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    const double ms = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return {ms, qint64(usage.ru_minflt)};
}

// The resident memory over `seconds`, sampled every second, in MiB: mean and largest.
QPair<double, double> sampleResident(int seconds)
{
    double sum = 0;
    double largest = 0;
    for (int i = 0; i < seconds; ++i) {
        runEventsFor(kSampleMs);
        const double mib = double(residentKiB()) / 1024.0;
        sum += mib;
        largest = std::max(largest, mib);
    }
    return {seconds > 0 ? sum / seconds : -1, largest};
}

// Where this process's resident memory lies, from /proc/self/smaps: the heap and
// anonymous mappings, and each file mapped (the libraries), largest first, each with
// the part of it that is anonymous (written pages: the heap, a library's relocated
// data) beside the part read from its file (code, fonts), then the kernel's own
// totals and the allocator's count of what is in use and what it keeps free.
QString residentByMapping()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    struct Resident {
        qint64 rss = 0;
        qint64 anonymous = 0;
    };
    QMap<QString, Resident> byName;
    QString current;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields.at(0).contains('-') && !line.endsWith(':')) {
            current = fields.size() >= 6 ? QString::fromUtf8(fields.at(5)) : QStringLiteral("[anonymous]");
            if (current.startsWith(QLatin1String("/memfd:")) || current.startsWith(QLatin1String("/SYSV")))
                current = QStringLiteral("[shared memory]");
        } else if (line.startsWith("Rss:") && fields.size() >= 2) {
            byName[current].rss += fields.at(1).toLongLong();
        } else if (line.startsWith("Anonymous:") && fields.size() >= 2) {
            byName[current].anonymous += fields.at(1).toLongLong();
        }
    }
    QList<QPair<Resident, QString>> sorted;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first.rss > b.first.rss; });
    // Totals by kind: the heap and anonymous memory, shared memory, libraries, fonts,
    // other files (the program itself, data files).
    QMap<QString, Resident> byKind;
    for (const auto& [resident, name] : std::as_const(sorted)) {
        QString kind = QStringLiteral("other files");
        if (name.startsWith(u'['))
            kind = name == QLatin1String("[shared memory]") ? name : QStringLiteral("[heap and anonymous]");
        else if (name.contains(QLatin1String(".so")))
            kind = QStringLiteral("libraries");
        else if (name.startsWith(QLatin1String("/usr/share/fonts")) || name.contains(QLatin1String("fontconfig")))
            kind = QStringLiteral("fonts");
        byKind[kind].rss += resident.rss;
        byKind[kind].anonymous += resident.anonymous;
    }
    const auto mib = [](qint64 kib) { return QStringLiteral("%1").arg(double(kib) / 1024.0, 6, 'f', 1); };
    const auto row = [&](const Resident& r, const QString& name) {
        return QStringLiteral("    %1 MiB (anonymous %2, file %3) %4\n")
            .arg(mib(r.rss), mib(r.anonymous), mib(r.rss - r.anonymous), name);
    };
    QString text;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        text += row(it.value(), QStringLiteral("in all: ") + it.key());
    for (qsizetype i = 0; i < sorted.size() && i < kMappingsShown; ++i)
        text += row(sorted.at(i).first, sorted.at(i).second);
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (rollup.open(QIODevice::ReadOnly)) {
        QStringList totals;
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 2
                && (fields.at(0) == "Rss:" || fields.at(0) == "Anonymous:" || fields.at(0) == "Pss_File:"
                    || fields.at(0) == "Pss_Shmem:" || fields.at(0) == "Private_Clean:"
                    || fields.at(0) == "Shared_Clean:"))
                totals << QString::fromUtf8(fields.at(0)) + u' ' + mib(fields.at(1).toLongLong()).trimmed();
        }
        text += QStringLiteral("    kernel, MiB: %1\n").arg(totals.join(QStringLiteral(", ")));
    }
    for (const char* field : {"RssAnon", "RssFile", "RssShmem"})
        text += QStringLiteral("    %1 MiB %2\n")
                    .arg(mib(processStatusKiB(QStringLiteral("self"), field).value_or(-1)), QString::fromLatin1(field));
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    text += QStringLiteral(
                "    allocator: %1 MiB in use, %2 MiB kept free, %3 MiB in large blocks, %4 MiB from the system\n")
                .arg(double(info.uordblks) / 1048576.0, 0, 'f', 1)
                .arg(double(info.fordblks) / 1048576.0, 0, 'f', 1)
                .arg(double(info.hblkhd) / 1048576.0, 0, 'f', 1)
                .arg(double(info.arena) / 1048576.0, 0, 'f', 1);
    // Each arena: what it took from the system and what lies free in it, in how many
    // pieces (many small free pieces between live ones keep their pages resident).
    char* report = nullptr;
    size_t reportSize = 0;
    if (FILE* stream = open_memstream(&report, &reportSize)) {
        malloc_info(0, stream);
        std::fclose(stream);
        const QString xml = QString::fromUtf8(report, qsizetype(reportSize));
        std::free(report);
        static const QRegularExpression heap(
            QStringLiteral(
                R"re(<heap nr="(\d+)">.*?<total type="rest" count="(\d+)" size="(\d+)"/>.*?<system type="current" size="(\d+)"/>)re"),
            QRegularExpression::DotMatchesEverythingOption);
        for (auto it = heap.globalMatch(xml); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            text += QStringLiteral("    arena %1: %2 MiB from the system, %3 MiB free in %4 pieces\n")
                        .arg(m.captured(1))
                        .arg(m.captured(4).toDouble() / 1048576.0, 0, 'f', 1)
                        .arg(m.captured(3).toDouble() / 1048576.0, 0, 'f', 1)
                        .arg(m.captured(2));
        }
    }
#endif
    return text;
}

// ---------------------------------------------------------------------------------------------
// The program, in a child process

class Session {
public:
    Session(AppServices& services) : m_services(services) {}

    MainWindow* window() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<MainWindow*>(widget))
                return main;
        return nullptr;
    }
    ContentView* content() const
    {
        MainWindow* main = window();
        return main && main->content() ? main->content()->contentView() : nullptr;
    }
    WallpapersView* onlinePage() const { return window() ? window()->findChild<WallpapersView*>() : nullptr; }

    bool showPage(MenuItem page)
    {
        ContentView* view = content();
        if (!view)
            return false;
        view->setSelectedMenuItem(page);
        runEventsFor(kPageVisitMs);
        return true;
    }
    bool catalogueAnswered()
    {
        runEventsFor(100);
        return waitFor([this] { return !m_services.catalogue().isLoading(); });
    }
    // The results of the online page and their thumbnails.
    bool resultsShown()
    {
        if (!catalogueAnswered())
            return false;
        runEventsFor(1000);
        return true;
    }

    bool search(const QString& words)
    {
        WallpapersView* page = onlinePage();
        if (!page)
            return false;
        QLineEdit* field = page->filterView()->searchField();
        field->selectAll();
        QTest::keyClicks(field, words);
        QTest::keyClick(field, Qt::Key_Return);
        return resultsShown();
    }
    bool browsePages()
    {
        for (int page = 2; page <= kPagesPerSearch; ++page) {
            if (!onlinePage())
                return false;
            onlinePage()->loadPage(page);
            if (!resultsShown())
                return false;
        }
        return true;
    }
    bool preview(const WallpaperItem& item, int shownMs)
    {
        WallpapersView* page = onlinePage();
        if (!page)
            return false;
        page->openPreview(item);
        runEventsFor(shownMs);
        WallpaperPreviewView* sheet = page->preview();
        if (!sheet)
            return false;
        sheet->dismiss();
        return waitFor([page] { return !page->preview() || page->preview()->isClosed(); });
    }
    // After the tray: the window shows again on the online page, and a video's
    // preview plays in it.
    bool videoPreviewPlaysAgain()
    {
        if (!waitFor([this] { return window() && window()->isVisible() && content(); }))
            return false;
        if (!showPage(MenuItem::wallpapers) || !resultsShown() || !setType(WallpaperType::video))
            return false;
        const QList<WallpaperItem> videos = shownItems();
        WallpapersView* page = onlinePage();
        if (videos.isEmpty() || !page)
            return false;
        page->openPreview(videos.first());
        const bool plays = waitFor(
            [page] { return page->preview() && page->preview()->player() && page->preview()->player()->isPlaying(); });
        if (page->preview())
            page->preview()->dismiss();
        return plays;
    }
    QList<WallpaperItem> shownItems() const
    {
        return onlinePage() ? onlinePage()->gridView()->wallpapers() : QList<WallpaperItem>();
    }
    bool hoverCards()
    {
        WallpapersView* page = onlinePage();
        if (!page)
            return false;
        const QList<WallpaperGridItem*> cards = page->gridView()->cards();
        for (int i = 0; i < kHoveredCards && i < cards.size(); ++i) {
            page->scrollArea()->ensureWidgetVisible(cards.at(i));
            QTest::mouseMove(cards.at(i), cards.at(i)->rect().center());
            runEventsFor(kHoverMs);
        }
        QTest::mouseMove(window(), QPoint(5, 5));
        return true;
    }
    bool setType(WallpaperType type)
    {
        WallpapersView* page = onlinePage();
        if (!page)
            return false;
        page->filterView()->selectType(type);
        return resultsShown();
    }
    // Downloads the first of `items` from `start` on that the library does not hold yet, if any.
    bool downloadOneOf(const QList<WallpaperItem>& items, int start)
    {
        LibraryStore& library = m_services.library();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const WallpaperItem& item = items.at((start + i) % items.size());
            if (library.downloadedRecord(item))
                continue;
            const qsizetype before = library.downloadedItems().size();
            m_services.downloads().downloadWallpaper(item, QStringLiteral("large"));
            return waitFor([&] { return library.downloadedItems().size() > before; });
        }
        return true;
    }

    // One round of an hour's use compressed: what a person does in five minutes.
    bool round(int number)
    {
        if (!showPage(MenuItem::wallpapers) || !resultsShown())
            return false;
        if (!search(kSearchWords.at(number % kSearchWords.size())) || !browsePages())
            return false;
        const QList<WallpaperItem> photos = shownItems();
        for (int i = 0; i < kPhotoPreviews && i < photos.size(); ++i)
            if (!preview(photos.at((number + i) % photos.size()), kPreviewShownMs))
                return false;
        if (!hoverCards())
            return false;
        if (!downloadOneOf(photos, number))
            return false;
        if (!photos.isEmpty())
            m_services.library().toggleFavorite(photos.at((number + 1) % photos.size()));

        if (!setType(WallpaperType::video))
            return false;
        const QList<WallpaperItem> videos = shownItems();
        if (!videos.isEmpty()) {
            if (!preview(videos.at(number % videos.size()), kVideoPreviewShownMs) || !hoverCards())
                return false;
            if (!downloadOneOf(videos, number))
                return false;
        }
        if (!setType(WallpaperType::allTypes))
            return false;

        for (MenuItem page : {MenuItem::downloads, MenuItem::favorites, MenuItem::local, MenuItem::settings,
                              MenuItem::about, MenuItem::donate})
            if (!showPage(page))
                return false;
        return true;
    }

private:
    AppServices& m_services;
};

// Whether the bench runs in a sway session, the program natively on Wayland.
bool onSway()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        && !qEnvironmentVariableIsEmpty("SWAYSOCK");
}

int runProgram(const QString& mode, const QString& clip, int rounds, int seconds, bool detail)
{
    const bool fresh = mode == QLatin1String("fresh");
    LocalSocketSingleInstance instance(QStringLiteral("muralis.socket"));
    if (!instance.claim()) {
        out() << "error another copy runs in this home\n";
        return 1;
    }
    JsonUserDefaults preferences(Places::preferencesFile());
    const LinuxPlatform platform(preferences);
    AppServices services(platform.appPlatform());
    // A start at login keeps the window hidden only with launch at login on.
    services.settings().setLaunchAtLogin(true);
    // Sway tiles the window over the whole output, which would hold the video paused
    // while the window is open: both starts play it throughout.
    if (onSway())
        services.settings().setIntelligentWallpaperControl(false);
    QStringList arguments{QStringLiteral("muralis")};
    if (fresh)
        arguments << LoginItems::LaunchedAtLoginArgument;
    Program program(arguments, services, instance);
    program.start();
    Session session(services);
    VideoWallpaperManager& video = services.videoWallpapers();

    if (fresh) {
        // The remembered video plays again.
        if (!waitFor([&] { return video.isPlaying(); })) {
            out() << "error the remembered video did not play\n";
            return 1;
        }
    } else {
        if (!waitFor([&] { return session.content() && session.window()->isVisible(); })) {
            out() << "error the main window did not come\n";
            return 1;
        }
        services.wallpapers().setWallpaper(WallpaperManager::LocalFile{clip}, DisplayTarget::all(), {});
        if (!waitFor([&] { return video.isPlaying(); })) {
            out() << "error the video wallpaper did not play\n";
            return 1;
        }
        for (int i = 0; i < rounds; ++i) {
            if (!session.round(i)) {
                out() << "error round " << i + 1 << " did not finish\n";
                return 1;
            }
            out() << "round " << i + 1 << " rss=" << residentKiB() / 1024 << "\n";
            out().flush();
        }
        out() << "figures open=" << sampleResident(std::max(1, seconds / 4)).first << "\n";
        session.window()->close();
        if (!waitFor([&] { return !session.window() || !session.window()->isVisible(); })) {
            out() << "error the main window did not close\n";
            return 1;
        }
    }
    runEventsFor(std::max(seconds, kLeastSettleSeconds) * 1000); // settle: what goes when the window closes goes
    const auto [cpuBefore, faultsBefore] = processorAndFaults();
    const auto [mean, largest] = sampleResident(seconds);
    const auto [cpuAfter, faultsAfter] = processorAndFaults();
    if (detail)
        out() << "detail " << (fresh ? "fresh" : "used") << "\n" << residentByMapping();
    const double ownMiB = double(processStatusKiB(QStringLiteral("self"), "RssAnon").value_or(0)
                                 + processStatusKiB(QStringLiteral("self"), "RssShmem").value_or(0))
        / 1024.0;
    const bool wallpaperPlays = video.isPlaying();
    // What was handed back in the tray comes back when the window opens again.
    bool playsAgain = true;
    if (!fresh) {
        program.showMainWindow();
        playsAgain = session.videoPreviewPlaysAgain();
        if (!playsAgain)
            out() << "error the window opened again, but a video preview did not play in it\n";
    }
    out() << "figures mean=" << mean << " largest=" << largest
          << " peak=" << double(processStatusKiB(QStringLiteral("self"), "VmHWM").value_or(-1)) / 1024.0
          << " playing=" << (wallpaperPlays ? 1 : 0) << " library=" << services.library().downloadedItems().size()
          << " cpu=" << (cpuAfter - cpuBefore) / std::max(1, seconds) << " faults=" << (faultsAfter - faultsBefore)
          << " own=" << ownMiB << " reopened=" << (playsAgain ? 1 : 0) << "\n";
    out().flush();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The bench

// The watcher a StatusNotifierItem host runs (swaybar, waybar): it says a host is
// there and takes the items' names, so the program finds a tray to live in.
class StandInTrayWatcher final : public QDBusVirtualObject {
public:
    static inline const QString Service = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString Path = QStringLiteral("/StatusNotifierWatcher");

    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "</interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QVariantMap properties{{QStringLiteral("RegisteredStatusNotifierItems"), QStringList()},
                                     {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                                     {QStringLiteral("ProtocolVersion"), 0}};
        if (message.member() == QLatin1String("Get") && message.arguments().size() == 2) {
            const QString name = message.arguments().at(1).toString();
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
        } else if (message.member() == QLatin1String("GetAll")) {
            connection.send(message.createReply(properties));
        } else if (message.member().startsWith(QLatin1String("Register"))) {
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }
};

bool trayIsOwned()
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    auto* owner = atom ? xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr) : nullptr;
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    xcb_disconnect(c);
    return owned;
}

QProcessEnvironment programEnvironment(const QString& home, const TestHttpServer& catalogue)
{
    QProcessEnvironment environment = isolatedEnvironment(home);
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    // Launch at login registers the program, which it looks for on the path.
    environment.insert(QStringLiteral("PATH"),
                       QFileInfo(QStringLiteral(MURALIS_PROGRAM)).absolutePath() + QLatin1Char(':')
                           + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("MURALIS_DEFAULT_API_KEY"), kKey);
    environment.insert(QStringLiteral("MURALIS_CATALOGUE_PHOTO_BASE"), catalogue.url(QStringLiteral("/v1")).toString());
    environment.insert(QStringLiteral("MURALIS_CATALOGUE_VIDEO_BASE"),
                       catalogue.url(QStringLiteral("/videos")).toString());
    return environment;
}

// Runs the program in a child process until it printed its figures; empty on failure.
QMap<QString, double> runChild(const QStringList& arguments, const QProcessEnvironment& environment, const QString& log,
                               int timeoutMs)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setStandardErrorFile(log, QIODevice::Append);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted())
        return {};
    QMap<QString, double> figures;
    QByteArray pending;
    QElapsedTimer waited;
    waited.start();
    while (child.state() != QProcess::NotRunning && waited.elapsed() < timeoutMs) {
        runEventsFor(200);
        pending += child.readAllStandardOutput();
        while (pending.contains('\n')) {
            const QByteArray line = pending.left(pending.indexOf('\n'));
            pending.remove(0, line.size() + 1);
            if (line.startsWith("figures "))
                figures.insert(parseFigures(line.mid(8)));
            else if (line.startsWith("error "))
                out() << "  " << QString::fromUtf8(line) << "\n";
            else if (line.startsWith("round "))
                out() << "  " << QString::fromUtf8(line) << " MiB\n";
            else if (line.startsWith("detail ") || line.startsWith("    "))
                out() << QString::fromUtf8(line) << "\n";
            out().flush();
        }
    }
    if (child.state() != QProcess::NotRunning) {
        out() << "  the program did not end in time\n";
        child.kill();
        child.waitForFinished();
        return {};
    }
    return child.exitCode() == 0 ? figures : QMap<QString, double>();
}

QString processorName()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray& line : cpuinfo.readAll().split('\n'))
        if (line.startsWith("model name"))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
    return QStringLiteral("?");
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

int runBench(const QStringList& args)
{
    const auto option = [&](const QString& name, const QString& fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };
    const int rounds = option(QStringLiteral("--rounds"), QString::number(kDefaultRounds)).toInt();
    const int seconds = option(QStringLiteral("--seconds"), QString::number(kDefaultSeconds)).toInt();
    QTemporaryDir folder;
    const QString log = option(QStringLiteral("--log"), folder.filePath(QStringLiteral("muralis.log")));

    const QString clip = CatalogueFixtures::makeMp4(folder.path(), kClipSize, kClipSeconds);
    if (clip.isEmpty()) {
        out() << "needs ffmpeg to make the video\n";
        return 2;
    }
    const bool sway = onSway();
    QProcess tray;
    PrivateSessionBus bus;
    StandInTrayWatcher watcher;
    std::optional<QDBusConnection> watcherBus;
    if (sway) {
        if (!bus.start()) {
            out() << "needs dbus-daemon for the stand-in tray host\n";
            return 2;
        }
        watcherBus = bus.connect(QStringLiteral("tray-host"));
        if (!watcherBus->registerVirtualObject(StandInTrayWatcher::Path, &watcher)
            || !watcherBus->registerService(StandInTrayWatcher::Service)) {
            out() << "the stand-in tray host did not come up\n";
            return 2;
        }
    } else {
        tray.setStandardOutputFile(QProcess::nullDevice());
        tray.setStandardErrorFile(QProcess::nullDevice());
        tray.start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                    QStringLiteral("--height"), QStringLiteral("24")});
        if (!tray.waitForStarted() || !waitFor(trayIsOwned, 10'000)) {
            out() << "needs trayer as the tray host (Debian package trayer)\n";
            return 2;
        }
    }

    // The stand-in catalogue answers on its own thread, so its work is not the program's.
    QThread serverThread;
    serverThread.start();
    QObject anchor;
    anchor.moveToThread(&serverThread);
    TestHttpServer* catalogue = nullptr;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            catalogue = new TestHttpServer;
            CatalogueFixtures::serveStandInCatalogue(*catalogue, kStandInPhotos, kStandInVideos);
        },
        Qt::BlockingQueuedConnection);

    const QString loadBefore = loadAverage();
    QProcessEnvironment environment = programEnvironment(folder.filePath(QStringLiteral("home")), *catalogue);
    if (sway)
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    const int perRoundMs = 120'000;
    const QStringList detail
        = args.contains(QStringLiteral("--detail")) ? QStringList{QStringLiteral("--detail")} : QStringList();
    out() << "the used start, " << rounds << " rounds:\n";
    const QMap<QString, double> used
        = runChild(QStringList{QStringLiteral("--run"), QStringLiteral("used"), QStringLiteral("--clip"), clip,
                               QStringLiteral("--rounds"), QString::number(rounds), QStringLiteral("--seconds"),
                               QString::number(seconds)}
                       + detail,
                   environment, log, rounds * perRoundMs + (4 * seconds + kLeastSettleSeconds) * 1000 + kWaitMs * 4);
    QMap<QString, double> fresh;
    if (!used.isEmpty()) {
        out() << "the fresh start at login, on the same home:\n";
        fresh = runChild(QStringList{QStringLiteral("--run"), QStringLiteral("fresh"), QStringLiteral("--seconds"),
                                     QString::number(seconds)}
                             + detail,
                         environment, log, (4 * seconds + kLeastSettleSeconds) * 1000 + kWaitMs * 4);
    }

    QMetaObject::invokeMethod(
        &anchor, [&] { delete catalogue; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    if (sway) {
        watcherBus->unregisterObject(StandInTrayWatcher::Path);
        watcherBus.reset();
    } else {
        tray.terminate();
        tray.waitForFinished(3000);
    }

    if (used.isEmpty() || fresh.isEmpty()) {
        out() << "the program did not finish its part; its log is in " << log << "\n";
        folder.setAutoRemove(false);
        return 1;
    }
    out() << QStringLiteral("\nmemory after use%9: %1 rounds, %2 s settling and %3 s measured each; a %4x%5 video "
                            "wallpaper; %6; load average %7 before, %8 after\n")
                 .arg(rounds)
                 .arg(std::max(seconds, kLeastSettleSeconds))
                 .arg(seconds)
                 .arg(kClipSize.width())
                 .arg(kClipSize.height())
                 .arg(processorName(), loadBefore, loadAverage())
                 .arg(sway ? QStringLiteral(" on sway (Wayland)") : QStringLiteral(" on X11"));
    out() << "| case | resident, mean | resident, largest | peak |\n|---|---|---|---|\n";
    const auto row = [](const QString& name, const QMap<QString, double>& f) {
        out() << QStringLiteral("| %1 | %2 MiB | %3 MiB | %4 MiB |\n")
                     .arg(name)
                     .arg(f.value(QStringLiteral("mean")), 0, 'f', 0)
                     .arg(f.value(QStringLiteral("largest")), 0, 'f', 0)
                     .arg(f.value(QStringLiteral("peak")), 0, 'f', 0);
    };
    const QString where = sway ? QStringLiteral(", sway") : QString();
    row(QStringLiteral("fresh start at login, in the tray") + where, fresh);
    row(QStringLiteral("after use, in the tray") + where, used);
    for (const auto& [name, f] :
         {qMakePair(QStringLiteral("fresh"), fresh), qMakePair(QStringLiteral("after use"), used)})
        out() << QStringLiteral("%1, while measured: %2 ms of processor time a second, %3 pages mapped again\n")
                     .arg(name)
                     .arg(f.value(QStringLiteral("cpu")), 0, 'f', 0)
                     .arg(f.value(QStringLiteral("faults")), 0, 'f', 0);
    out() << QStringLiteral("window open at the end of use: %1 MiB; library: %2 downloads\n")
                 .arg(used.value(QStringLiteral("open")), 0, 'f', 0)
                 .arg(used.value(QStringLiteral("library")));
    const double difference = used.value(QStringLiteral("mean")) - fresh.value(QStringLiteral("mean"));
    out() << QStringLiteral("after use - fresh: %1 MiB (goal: at most 20 MiB)\n").arg(difference, 0, 'f', 1);
    // Pages of mapped files (libraries, fonts) can be handed back and read again; the
    // heap, anonymous and shared memory are the program's own.
    out() << QStringLiteral("after use - fresh, the program's own memory alone (heap, anonymous, shared): %1 MiB "
                            "(%2 against %3)\n")
                 .arg(used.value(QStringLiteral("own")) - fresh.value(QStringLiteral("own")), 0, 'f', 1)
                 .arg(used.value(QStringLiteral("own")), 0, 'f', 0)
                 .arg(fresh.value(QStringLiteral("own")), 0, 'f', 0);
    const bool bothPlay = used.value(QStringLiteral("playing")) > 0 && fresh.value(QStringLiteral("playing")) > 0;
    if (!bothPlay)
        out() << "the video was NOT playing in both\n";
    const bool reopened = used.value(QStringLiteral("reopened")) > 0;
    if (!reopened)
        out() << "the window opened again after use did NOT play a video preview\n";
    return bothPlay && reopened ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const qsizetype run = args.indexOf(QStringLiteral("--run"));
    if (run >= 0 && run + 1 < args.size()) {
        const qsizetype clipAt = args.indexOf(QStringLiteral("--clip"));
        const qsizetype roundsAt = args.indexOf(QStringLiteral("--rounds"));
        const qsizetype secondsAt = args.indexOf(QStringLiteral("--seconds"));
        prepareProcessEnvironment();
        QApplication app(argc, argv);
        setApplicationIdentity();
        return runProgram(args.at(run + 1), clipAt >= 0 ? args.value(clipAt + 1) : QString(),
                          roundsAt >= 0 ? args.value(roundsAt + 1).toInt() : kDefaultRounds,
                          secondsAt >= 0 ? args.value(secondsAt + 1).toInt() : kDefaultSeconds,
                          args.contains(QStringLiteral("--detail")));
    }
    QApplication app(argc, argv);
    if (app.platformName() != QLatin1String("xcb") && !onSway()) {
        out() << "bench_memory_after_use needs an X server (run it under xvfb-run -a -s \"-screen 0 1920x1080x24\") "
                 "or a sway session with QT_QPA_PLATFORM=wayland\n";
        return 2;
    }
    return runBench(app.arguments());
}
