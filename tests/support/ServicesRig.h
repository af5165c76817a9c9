#pragma once

// Every service of the program, built by AppServices over the platform's fakes (the
// rig is a FakePlatform: `rig.power`, `rig.displays`, ... are the fakes), a
// temporary data folder and a local HTTP server that stands in for the catalogue
// and the application's web service, on a virtual clock. A page test shows its
// page with `context`, whose window is `host`. While the rig lives its services
// are the published ones (`L()` reads its language service).

#include "app/display/DisplaySelectionPopover.h"
#include "platform/fake/FakeScheduler.h"
#include "support/FakePlatform.h"
#include "support/PumpUntil.h"
#include "support/TestHttpServer.h"
#include "support/TestPageContext.h"

#include <QPalette>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace muralis::test {

inline const QString kRigApiKey = QStringLiteral("default0key0for0tests0000000000000000000000000000000001");

struct ServicesRig : FakePlatform {
    // What a test may change of the program it gets: its configuration before the
    // services are built, and real facilities in place of the fakes.
    struct Options {
        std::function<void(AppConfig&)> configure = {};
        UserDefaults* defaults = nullptr; // the preferences, kept across rigs
        DesktopBackground* desktopBackground = nullptr;
        VideoWallpaperBackend* videoBackend = nullptr;
        SystemTray* tray = nullptr;
        WindowActivation* windowActivation = nullptr;
        // Fills the data folder before the services start (the library files and
        // media the program finds there); given the folder's path.
        std::function<void(const QString&)> prepareDataFolder = {};
        // Whether the services run the wallpaper change schedule (a test of the
        // schedule runs its own).
        bool changeWallpaperOnSchedule = true;
        // Whether a video wallpaper covers the desktop's icons (as on Plasma).
        bool videoHidesDesktopIcons = false;
    };

    QTemporaryDir dir;
    TestHttpServer server;
    // The services' background work on a worker thread, as in the program.
    FakeScheduler scheduler{FakeScheduler::BackgroundWork::onWorkerThread};
    std::unique_ptr<AppServices> services;
    std::unique_ptr<DisplaySelectionPopover> displayChoice; // the windows' display choice, made on first use
    std::unique_ptr<QWidget> host;                          // a plain light window the page sits in
    RecordingPageContext context;

    ServicesRig() : ServicesRig(Options{}) {}
    // `configure` may change the configuration before the services are built (the
    // service base, the maker's values).
    explicit ServicesRig(const std::function<void(AppConfig&)>& configure)
        : ServicesRig(Options{.configure = configure})
    {}
    explicit ServicesRig(Options options);
    ~ServicesRig();

    AppServices& app() { return *services; }
    // The display choice of the windows the pages sit in, made on first use.
    DisplaySelectionPopover& displaySelection();
    // What the pages are given: the services, and the display choice.
    PageServices pageServices();

    // Puts `page` into the host window at `size` and shows it.
    template<typename Page>
    Page& show(Page* page, QSize size = QSize(1100, 820))
    {
        host->layout()->addWidget(page);
        page->show(); // a page added to a window already on screen shows at once too
        host->resize(size);
        host->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(host.get())); }();
        return *page;
    }

    template<typename Predicate>
    bool pumpUntil(Predicate done, int timeoutMs = 10000)
    {
        return test::pumpUntil(scheduler, std::move(done), timeoutMs);
    }
};

} // namespace muralis::test
