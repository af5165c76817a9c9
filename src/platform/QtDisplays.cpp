/*
 * Reports the Qt platform's screens as Screen values and emits screensChanged when a screen comes
 * or goes, moves, resizes, changes its dots per inch, or the primary screen changes. Each call
 * reads the screens afresh from QGuiApplication. A number hashed from the connector name ties a
 * Screen back to its live QScreen through findScreen. screens() puts the main screen first through
 * mainFirstIndexes.
 */
#include "platform/QtDisplays.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

namespace muralis {
namespace {

// Connector names the kernel gives to a laptop's own panel.
const QStringList kBuiltInConnectorPrefixes{QStringLiteral("eDP"), QStringLiteral("LVDS"), QStringLiteral("DSI")};

bool isBuiltInConnector(const QString& outputName)
{
    for (const QString& prefix : kBuiltInConnectorPrefixes)
        if (outputName.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

// Zero is kept for an empty name: a hash that comes out as zero becomes 1, so a named output never
// gets an unnamed one's number. Two different names can still share a number.
quint32 Displays::numberForOutputName(const QString& outputName)
{
    if (outputName.isEmpty())
        return 0;
    // FNV-1a over the UTF-8 name: stable across runs and Qt versions.
    quint32 hash = 2166136261u;
    for (const char c : outputName.toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

// Without a QGuiApplication, nothing is watched and no connection is made.
QtDisplays::QtDisplays(QObject* parent) : Displays(parent)
{
    auto* app = qGuiApp;
    if (!app)
        return;
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    // The new screen is watched before the change is reported, so its own later changes are
    // reported too.
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        emit screensChanged();
    });
    // The screen is still in the list while this signal runs; report after it left.
    connect(app, &QGuiApplication::screenRemoved, this,
            [this] { QMetaObject::invokeMethod(this, &Displays::screensChanged, Qt::QueuedConnection); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, &Displays::screensChanged);
}

void QtDisplays::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &Displays::screensChanged);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &Displays::screensChanged);
}

Displays::Screen QtDisplays::describe(QScreen* screen)
{
    Screen s;
    s.outputName = screen->name();
    s.number = numberForOutputName(s.outputName);
    s.devicePixelRatio = screen->devicePixelRatio();
    // Qt keeps a screen's top-left corner in device pixels and scales its size.
    const QRect logical = screen->geometry();
    // Example: a logical 1280 × 720 at (1920, 0) with ratio 2 becomes 2560 × 1440 at (1920, 0).
    s.geometry = QRect(logical.topLeft(), (QSizeF(logical.size()) * s.devicePixelRatio).toSize());
    // The shown size is in device pixels, not in Qt's scaled units.
    s.name = shownName(s.outputName, screen->manufacturer(), screen->model(), s.geometry.size());
    s.builtIn = isBuiltInConnector(s.outputName);
    return s;
}

QString QtDisplays::shownName(const QString& outputName, const QString& maker, const QString& model, QSize pixels)
{
    if (outputName.isEmpty())
        return {};
    // Words of the maker and model that the connector or an earlier word says already
    // ("headless headless" on HEADLESS-1) add nothing.
    QStringList said = outputName.split(QRegularExpression(QStringLiteral("[^[:alnum:]]+")), Qt::SkipEmptyParts);
    QStringList monitor;
    const QString words = maker.trimmed() + QLatin1Char(' ') + model.trimmed();
    // Example: "DP-1" with maker "Dell" and model "Dell U2720Q" gives said ["DP", "1"]. "Dell" is
    // kept, the second "Dell" is skipped, and "U2720Q" is kept, so the monitor part is "Dell
    // U2720Q". Comparison ignores case.
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (said.contains(word, Qt::CaseInsensitive))
            continue;
        said.append(word);
        monitor.append(word);
    }
    QStringList parts{outputName};
    if (!monitor.isEmpty())
        parts.append(monitor.join(QLatin1Char(' ')));
    // An empty size (zero or negative) leaves the size out.
    if (!pixels.isEmpty())
        parts.append(QString::number(pixels.width()) + QStringLiteral(" \u00d7 ") + QString::number(pixels.height()));
    return parts.join(QStringLiteral(" \u00b7 "));
}

// Example: a count of 3 with mainIndex 2 gives [1, 2, 0]. With -1, or an index out of range, next
// starts at 0, so the order is unchanged: [0, 1, 2].
QList<int> QtDisplays::mainFirstIndexes(int count, int mainIndex)
{
    QList<int> indexes;
    int next = mainIndex >= 0 && mainIndex < count ? 1 : 0;
    for (int i = 0; i < count; ++i)
        indexes.append(i == mainIndex ? 0 : next++);
    return indexes;
}

QList<Displays::Screen> QtDisplays::screens() const
{
    const QList<QScreen*> all = QGuiApplication::screens();
    const QList<int> order = mainFirstIndexes(int(all.size()), mainScreenIndex());
    QList<Screen> result;
    for (int i = 0; i < all.size(); ++i) {
        Screen s = describe(all.at(i));
        s.mainFirstIndex = order.at(i);
        result.append(s);
    }
    return result;
}

int QtDisplays::mainScreenIndex() const
{
    QScreen* primary = QGuiApplication::primaryScreen();
    // -1 when there is no primary screen or it is not in the list.
    return primary ? int(QGuiApplication::screens().indexOf(primary)) : -1;
}

// Compares each live screen's hashed name with `number`; the first match wins, so two names
// sharing a hash resolve to the earlier screen.
QScreen* QtDisplays::findScreen(quint32 number)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (numberForOutputName(screen->name()) == number)
            return screen;
    return nullptr;
}

} // namespace muralis
