/*
 * Runs the `search` command. It parses options with defaults, runs a catalogue search, and waits
 * up to 60 s for `searchFinished` or an error message. It then prints either an error line with
 * the last error code, or a summary line followed by one line per result.
 */
#include "ProbeCommand.h"

#include "app/AppServices.h"
#include "catalog/PexelsAPIService.h"

#include <QEventLoop>
#include <QTimer>

namespace muralis::probe {
namespace {

constexpr int kSearchTimeoutMs = 60'000;

int search(QStringList args)
{
    // Each option falls back to its default: query "nature photography", all categories,
    // orientations and types, page 1, 15 results per page.
    const QString query = takeOption(args, QStringLiteral("--query"), QStringLiteral("nature photography"));
    const auto category
        = WallpaperCategory::fromRawValue(takeOption(args, QStringLiteral("--category"), QStringLiteral("all")));
    const auto orientation = WallpaperOrientation::fromRawValue(
        takeOption(args, QStringLiteral("--orientation"), QStringLiteral("all_orientations")));
    const auto type
        = WallpaperType::fromRawValue(takeOption(args, QStringLiteral("--type"), QStringLiteral("all_types")));
    bool pageOk = false;
    const qint64 page = takeOption(args, QStringLiteral("--page"), QStringLiteral("1")).toLongLong(&pageOk);
    bool perPageOk = false;
    const qint64 perPage = takeOption(args, QStringLiteral("--per-page"), QStringLiteral("15")).toLongLong(&perPageOk);
    // Unknown raw values, non-numeric or below-1 page numbers, and any leftover arguments all exit
    // 2. For example, `--page 0` is rejected.
    if (!category || !orientation || !type || !pageOk || page < 1 || !perPageOk || perPage < 1 || !args.isEmpty()) {
        err() << "search: bad arguments\n";
        return 2;
    }

    PexelsAPIService& service = services().catalogue();
    QEventLoop loop;
    QObject::connect(&service, &PexelsAPIService::searchFinished, &loop, &QEventLoop::quit);
    // A search refused without a request (no key, offline) only sets the message.
    QObject::connect(&service, &PexelsAPIService::errorMessageChanged, &loop, [&] {
        // This quits only for an error that has already ended the loading state.
        if (!service.isLoading() && service.errorMessage())
            loop.quit();
    });
    QTimer::singleShot(kSearchTimeoutMs, &loop, &QEventLoop::quit);
    service.searchWallpapers(query, *category, *orientation, *type, page, perPage);
    // The loop is skipped when the call finished, or was refused, before it returned.
    if (service.isLoading() || service.isWaitingForApiKey())
        loop.exec();

    // Still loading or waiting after the loop means the timer ended it. The code is 0 when no last
    // error is recorded.
    if (service.isLoading() || service.isWaitingForApiKey() || service.errorMessage()) {
        const qint64 code = service.lastError() ? service.lastError()->code : 0;
        // `simplified` collapses whitespace, so a multi-line message stays on one output line.
        const QString message = !service.errorMessage() ? QStringLiteral("no answer in time") : *service.errorMessage();
        out() << "error " << code << ' ' << message.simplified() << "\n";
        return 1;
    }
    out() << "total=" << service.totalResults() << " page=" << service.currentPage()
          << " hasMore=" << (service.hasMorePages() ? "true" : "false") << "\n";
    // Each result prints as id, size as WxH, and photographer, separated by tabs.
    for (const WallpaperItem& item : service.wallpapers())
        out() << item.id << '\t' << item.width << 'x' << item.height << '\t' << item.photographer << "\n";
    return 0;
}

// Passes a copy of `args`, since `search` takes its arguments by value and removes options from
// them.
const ProbeRegistration searchCommand(
    {QStringLiteral("search"),
     QStringLiteral("search [--query Q] [--category C] [--orientation O] [--type T] [--page N] [--per-page N]"),
     [](const QStringList& args) { return search(args); }});

} // namespace
} // namespace muralis::probe
