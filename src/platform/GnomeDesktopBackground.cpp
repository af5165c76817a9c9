/*
 * Sets the GNOME desktop background by running gsettings. It shows either one picture zoomed on
 * every monitor or one composed PNG spanned across the union of the monitors' geometries. The
 * constructor loads, and each change saves, what every screen shows: the per-screen sources, the
 * sources of detached screens, the shown path, the still and desktop flags, and the last layout.
 * setImageAmong, followScreens, showVideoStill and endVideoStill hold m_composeMutex and go
 * through showSources. showSources either sets one picture or paints and writes a freshly named
 * composed file, after which older composed files are deleted. Video stills are composed into
 * their own folder, so endVideoStill can recognise them and bring back either the chosen pictures
 * or the JSON from currentPicture.
 */
#include "platform/GnomeDesktopBackground.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "platform/CheckedFileWrite.h"
#include "platform/ExternalTool.h"
#include "platform/PictureLimits.h"
#include "platform/Places.h"
#include "platform/RegularFileRead.h"
#include "platform/ScaledPictureRead.h"
#include "platform/X11RootBackground.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace muralis {
namespace {

// Every key is read and written by running this tool. Values go out as GVariant text from
// gvariantString and come back through parseGVariantString.
const QString kTool = QStringLiteral("gsettings");
const QString kSchema = QStringLiteral("org.gnome.desktop.background");
const QString kPictureUri = QStringLiteral("picture-uri");
const QString kPictureUriDark = QStringLiteral("picture-uri-dark");
const QString kPictureOptions = QStringLiteral("picture-options");
const QString kZoom = QStringLiteral("zoom");       // one picture filling each monitor
const QString kSpanned = QStringLiteral("spanned"); // one picture across all monitors
const QString kComposeFolderName = QStringLiteral("SpannedWallpapers");
const QString kComposedPrefix = QStringLiteral("spanned-");
const QString kStillFolderName = QStringLiteral("VideoStills");
const QString kStateFileName = QStringLiteral("screens.json");
// Size limit handed to RegularFileRead::of for the state file; when that read does not succeed,
// loadState keeps the initial state.
constexpr qint64 kStateFileLimit = 256 * 1024;
const QString kComposedSuffix = QStringLiteral(".png");
// Fast to write and lossless, so the screens a change leaves alone stay as they were.
constexpr int kComposedPngQuality = 60;

QString fileUri(const QString& path)
{
    // By the name's bytes: a name that is not valid UTF-8 is percent-encoded as it stands.
    return FileNames::fileUri(QFileInfo(path).absoluteFilePath());
}

QString localPathOf(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isLocalFile())
        return {};
    return FileNames::decodeName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

// The picture at `path` filling `size` (scaled to cover it, the overflow cut
// evenly), decoded no larger than that needs; null when it cannot be read.
QImage readFilling(const QString& path, QSize size)
{
    // An empty path is how callers mark a screen whose picture is unknown; returning null lets
    // showSources fall back to the previous picture or black.
    if (path.isEmpty() || size.isEmpty())
        return {};
    const std::unique_ptr<QFile> file = PictureLimits::stoppableFile(path);
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    if (!PictureLimits::allows(reader, lcPlatform))
        return {};
    // Worked case: a 4000x3000 file for a 1920x1080 part gives factor max(0.48, 0.36) = 0.48, so
    // it decodes at 1920x1440 and scaledToFill then cuts 180 rows from the top and from the
    // bottom. With a factor of 1 or more, decoded stays invalid.
    const QSize full = reader.size();
    QSize decoded;
    if (full.isValid() && !full.isEmpty()) {
        const qreal factor = std::max(qreal(size.width()) / full.width(), qreal(size.height()) / full.height());
        if (factor < 1.0)
            decoded = QSize(int(std::ceil(full.width() * factor)), int(std::ceil(full.height() * factor)));
    }
    const QImage image = readScaledPicture(reader, decoded);
    return image.isNull() ? image : X11RootBackground::scaledToFill(image, size);
}

} // namespace

// Empty folder arguments select the default data and cache places. Loading the state here lets a
// restarted process tell its own composed picture from one set elsewhere.
GnomeDesktopBackground::GnomeDesktopBackground(QString composeFolder, QString stillFolder)
    : m_composeFolder(composeFolder.isEmpty() ? Places::child(Places::dataFolder(), kComposeFolderName)
                                              : std::move(composeFolder))
    , m_stillFolder(stillFolder.isEmpty() ? Places::child(Places::cacheFolder(), kStillFolderName)
                                          : std::move(stillFolder))
{
    loadState();
}

// Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
// doubled again: it's becomes 'it\'s'.
QString GnomeDesktopBackground::gvariantString(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Accepts text wrapped in matching single or double quotes, and returns empty otherwise. A
// backslash is dropped and the character after it kept as it stands, so 'it\'s' gives it's. A
// backslash just before the closing quote is kept.
QString GnomeDesktopBackground::parseGVariantString(const QString& printed)
{
    const QString text = printed.trimmed();
    if (text.size() < 2 || text.front() != text.back()
        || (text.front() != QLatin1Char('\'') && text.front() != QLatin1Char('"')))
        return {};
    QString out;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size() - 1)
            ++i;
        out += text.at(i);
    }
    return out;
}

// The answer is cached in m_hasDarkKey under m_mutex, which is separate from m_composeMutex, so
// the compose paths can call this while holding theirs. A failed list-keys is not cached.
bool GnomeDesktopBackground::hasDarkKey()
{
    QMutexLocker lock(&m_mutex);
    if (!m_hasDarkKey) {
        const ExternalTool::Result keys = ExternalTool::run(kTool, {QStringLiteral("list-keys"), kSchema});
        if (!keys.ok())
            return false; // asked again next time
        m_hasDarkKey = keys.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).contains(kPictureUriDark);
    }
    return *m_hasDarkKey;
}

// Empty when gsettings fails or prints something that is not a quoted string.
QString GnomeDesktopBackground::readKey(const QString& key) const
{
    const ExternalTool::Result value = ExternalTool::run(kTool, {QStringLiteral("get"), kSchema, key});
    return value.ok() ? parseGVariantString(value.out) : QString();
}

std::optional<QString> GnomeDesktopBackground::setPicture(const QString& path, const QString& option,
                                                          const std::optional<QString>& darkPath)
{
    // With no dark path, the dark variant gets the same picture as the light one.
    return setUris(fileUri(path), option, fileUri(darkPath.value_or(path)));
}

std::optional<QString> GnomeDesktopBackground::setUris(const QString& uri, const QString& option,
                                                       const QString& darkUri)
{
    // The way of showing first: the picture then appears once, already placed.
    const ExternalTool::Result placed
        = ExternalTool::run(kTool, {QStringLiteral("set"), kSchema, kPictureOptions, gvariantString(option)});
    // Stops at the first failing key, so earlier keys may already hold the new values. A returned
    // string is the error; nullopt means every key was set.
    if (!placed.ok())
        return placed.failure(kTool);
    const ExternalTool::Result light
        = ExternalTool::run(kTool, {QStringLiteral("set"), kSchema, kPictureUri, gvariantString(uri)});
    if (!light.ok())
        return light.failure(kTool);
    // The dark key is written only on GNOME versions whose schema lists it.
    if (hasDarkKey()) {
        const ExternalTool::Result dark
            = ExternalTool::run(kTool, {QStringLiteral("set"), kSchema, kPictureUriDark, gvariantString(darkUri)});
        if (!dark.ok())
            return dark.failure(kTool);
    }
    return std::nullopt;
}

// True only while GNOME's picture-uri still points at the path this object last set; a picture
// chosen elsewhere since then makes it false.
bool GnomeDesktopBackground::showsOwnPicture()
{
    return !m_shownPath.isEmpty() && localPathOf(readKey(kPictureUri)) == m_shownPath;
}

std::optional<QString> GnomeDesktopBackground::setImage(const QString& path, const Displays::Screen& screen)
{
    return setImageAmong(path, screen, {screen});
}

std::optional<QString> GnomeDesktopBackground::setImageAmong(const QString& path, const Displays::Screen& screen,
                                                             const QList<Displays::Screen>& allScreens)
{
    // others drops the target screen and any screen without area. When nothing remains, a single
    // zoomed picture suffices, the state is reset to that one screen, and every composed file and
    // still is deleted.
    QMutexLocker lock(&m_composeMutex);
    QList<Displays::Screen> others;
    for (const Displays::Screen& other : allScreens) {
        if (other.number != screen.number && other.hasArea())
            others.append(other);
    }
    if (others.isEmpty()) {
        if (const std::optional<QString> error = setPicture(path, kZoom))
            return error;
        // The picture of the only screen is the picture of every screen.
        m_shownPath = path;
        m_stillShown = false;
        m_sourcesFromDesktop = false;
        m_screenSources = {{screen.number, path}};
        m_awaySources.clear();
        m_layout = {screen};
        saveState();
        removeComposedBut(m_composeFolder, {});
        removeComposedBut(m_stillFolder, {});
        return std::nullopt;
    }
    return composeAndSet(path, screen, others + QList<Displays::Screen>{screen});
}

// Each screen takes its current source, else the one remembered for it while it was detached, else
// the source most screens share. For {1:a, 2:a, 3:b}, a new screen 4 gets a. Ties go to whichever
// key the hash yields first, and with no non-empty sources, common stays empty.
GnomeDesktopBackground::Sources GnomeDesktopBackground::sourcesFor(const QList<Displays::Screen>& screens) const
{
    QHash<QString, int> counts;
    for (const QString& source : m_screenSources)
        if (!source.isEmpty())
            counts[source] += 1;
    QString common;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (common.isEmpty() || it.value() > counts.value(common))
            common = it.key();
    Sources sources;
    for (const Displays::Screen& s : screens) {
        if (m_screenSources.contains(s.number))
            sources.insert(s.number, m_screenSources.value(s.number));
        else if (m_awaySources.contains(s.number))
            sources.insert(s.number, m_awaySources.value(s.number));
        else
            sources.insert(s.number, common);
    }
    return sources;
}

// This must read m_screenSources before replacing it: screens that were attached and are not in
// `screens` move to m_awaySources, so their pictures return when they reconnect. Screens attached
// now are dropped from m_awaySources.
void GnomeDesktopBackground::keepSources(const Sources& sources, const QList<Displays::Screen>& screens)
{
    for (auto it = m_screenSources.cbegin(); it != m_screenSources.cend(); ++it) {
        const bool attached = std::any_of(screens.cbegin(), screens.cend(),
                                          [&](const Displays::Screen& s) { return s.number == it.key(); });
        if (!attached)
            m_awaySources.insert(it.key(), it.value());
    }
    for (const Displays::Screen& s : screens)
        m_awaySources.remove(s.number);
    m_screenSources = sources;
}

// Null unless GNOME is in spanned mode and its picture can be read. The picture is stretched to
// the size of bounds, ignoring aspect, so showSources can cut each screen's part with the same
// translated geometry.
QImage GnomeDesktopBackground::shownSpannedPicture(const QRect& bounds) const
{
    if (readKey(kPictureOptions) != kSpanned)
        return {};
    const QString currentPath = localPathOf(readKey(kPictureUri));
    if (currentPath.isEmpty())
        return {};
    // GNOME stretches a spanned picture over the whole desktop.
    const std::unique_ptr<QFile> file = PictureLimits::stoppableFile(currentPath);
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    QImage previous;
    if (PictureLimits::allows(reader, lcPlatform))
        previous = readScaledPicture(reader);
    if (!previous.isNull() && previous.size() != bounds.size())
        previous = previous.scaled(bounds.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return previous;
}

std::optional<QString> GnomeDesktopBackground::composeAndSet(const QString& path, const Displays::Screen& screen,
                                                             const QList<Displays::Screen>& screens)
{
    // What the screens show now: the pictures chosen for them through this program,
    // else their parts of a spanned picture, or the one picture they all show.
    Sources sources;
    QImage previous;
    // Remembered sources are used only while the desktop still shows this object's picture, or a
    // still over it. Otherwise the sources come from the desktop: each screen gets the picture
    // itself, or an empty source when it is spanned, to be filled from that spanned picture.
    if ((showsOwnPicture() || m_stillShown) && !m_screenSources.isEmpty()) {
        sources = sourcesFor(screens);
    } else {
        const QString currentPath = localPathOf(readKey(kPictureUri));
        const bool spanned = readKey(kPictureOptions) == kSpanned;
        for (const Displays::Screen& s : screens)
            sources.insert(s.number, spanned ? QString() : currentPath);
    }
    sources.insert(screen.number, path);
    // The spanned picture is read only when some screen has no source of its own.
    if (std::any_of(sources.cbegin(), sources.cend(), [](const QString& source) { return source.isEmpty(); }))
        previous = shownSpannedPicture(bounds(screens));

    QString shown;
    // On failure the state is left as it was, so the next call still sees the old picture.
    if (const std::optional<QString> error = showSources(sources, screens, m_composeFolder, previous, path, &shown))
        return error;
    m_shownPath = shown;
    m_stillShown = false;
    m_sourcesFromDesktop = false;
    keepSources(sources, screens);
    m_layout = screens;
    saveState();
    removeComposedBut(m_composeFolder, shown);
    removeComposedBut(m_stillFolder, {});
    return std::nullopt;
}

// A default QRect is null, and uniting with a null rectangle yields the other one. 1920x1080 at
// (0,0) and 2560x1440 at (1920,0) give 4480x1440 at (0,0).
QRect GnomeDesktopBackground::bounds(const QList<Displays::Screen>& screens)
{
    QRect united;
    for (const Displays::Screen& s : screens)
        united = united.united(s.geometry);
    return united;
}

// When every screen has the same non-empty source, that file is set zoomed and nothing is written.
// Otherwise a black canvas the size of the bounds gets each screen's picture. An unreadable one
// falls back to its part of previous, or stays black. shown receives the path that was set.
std::optional<QString> GnomeDesktopBackground::showSources(const Sources& sources,
                                                           const QList<Displays::Screen>& screens,
                                                           const QString& folder, const QImage& previous,
                                                           const QString& required, QString* shown)
{
    const QString first = sources.value(screens.constFirst().number);
    const bool allTheSame = !first.isEmpty() && std::all_of(screens.cbegin(), screens.cend(), [&](const auto& s) {
        return sources.value(s.number) == first;
    });
    if (allTheSame) {
        if (const std::optional<QString> error = setPicture(first, kZoom))
            return error;
        *shown = first;
        return std::nullopt;
    }

    const QRect area = bounds(screens);
    QImage canvas(area.size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    for (const Displays::Screen& s : screens) {
        // Geometries are relative to the desktop, which may start at negative coordinates.
        // Translating by the bounds' top-left gives canvas coordinates: a screen at (0,0) in
        // bounds starting at (-1920,0) lands at (1920,0).
        const QRect part = s.geometry.translated(-area.topLeft());
        const QString source = sources.value(s.number);
        const QImage picture = readFilling(source, part.size());
        if (!picture.isNull()) {
            painter.drawImage(part.topLeft(), picture);
            continue;
        }
        // Only the newly chosen picture must be readable. Unreadable older sources are tolerated
        // so one missing file does not block the change.
        if (!source.isEmpty() && source == required)
            return QStringLiteral("cannot read the image ") + QFileInfo(source).fileName();
        if (!previous.isNull())
            painter.drawImage(part.topLeft(), previous.copy(part));
    }
    painter.end();

    // A new name each time: GNOME reloads a picture only when its address changes.
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder ") + folder;
    QString composed;
    // Starts from the current milliseconds and counts up until the name is free, so two calls in
    // the same millisecond still get different files.
    for (qint64 stamp = QDateTime::currentMSecsSinceEpoch(); composed.isEmpty() || QFileInfo::exists(composed); ++stamp)
        composed = QDir(folder).filePath(kComposedPrefix + QString::number(stamp) + kComposedSuffix);
    QImageWriter writer(composed, "png");
    writer.setQuality(kComposedPngQuality);
    if (!writer.write(canvas)) {
        // The unfinished or unused file is removed so it does not linger beside the shown one.
        QFile::remove(composed);
        return QStringLiteral("cannot write the picture for all screens: ") + writer.errorString();
    }
    if (const std::optional<QString> error = setPicture(composed, kSpanned)) {
        QFile::remove(composed);
        return error;
    }
    *shown = composed;
    return std::nullopt;
}

std::optional<QString> GnomeDesktopBackground::followScreens(const QList<Displays::Screen>& allScreens)
{
    QMutexLocker lock(&m_composeMutex);
    QList<Displays::Screen> screens;
    for (const Displays::Screen& s : allScreens)
        if (s.hasArea())
            screens.append(s);
    // Nothing is done when no screen has area, when no sources are known, when they were copied
    // from a desktop picture during a still, or when the numbers and geometries match the last
    // layout.
    if (screens.isEmpty() || m_screenSources.isEmpty() || m_sourcesFromDesktop || sameLayout(screens, m_layout))
        return std::nullopt;
    const Sources sources = sourcesFor(screens);
    if (m_stillShown) {
        // The still of the video follows the video; the chosen pictures come back after it.
        keepSources(sources, screens);
        saveState();
        return std::nullopt;
    }
    if (!showsOwnPicture()) {
        // The person chose a picture elsewhere since: theirs stays.
        m_screenSources.clear();
        m_awaySources.clear();
        m_shownPath.clear();
        m_layout.clear();
        saveState();
        return std::nullopt;
    }
    qCInfo(lcPlatform).noquote()
        << QStringLiteral("The monitors changed: GNOME's picture is made again for %1 of them").arg(screens.size());
    QString shown;
    // With no previous picture and no required path, unreadable sources become black and never
    // fail the call.
    if (const std::optional<QString> error = showSources(sources, screens, m_composeFolder, {}, {}, &shown))
        return error;
    m_shownPath = shown;
    keepSources(sources, screens);
    m_layout = screens;
    saveState();
    removeComposedBut(m_composeFolder, shown);
    return std::nullopt;
}

// Order-insensitive: equal sizes, and each screen of a found in b with the same number and
// geometry.
bool GnomeDesktopBackground::sameLayout(const QList<Displays::Screen>& a, const QList<Displays::Screen>& b)
{
    if (a.size() != b.size())
        return false;
    for (const Displays::Screen& s : a) {
        const bool found = std::any_of(b.cbegin(), b.cend(), [&](const Displays::Screen& t) {
            return t.number == s.number && t.geometry == s.geometry;
        });
        if (!found)
            return false;
    }
    return true;
}

// Empty when no picture-uri is set. endVideoStill reads this JSON back as `kept` to restore the
// picture shown before a video.
QString GnomeDesktopBackground::currentPicture()
{
    QJsonObject picture{{kPictureUri, readKey(kPictureUri)}, {kPictureOptions, readKey(kPictureOptions)}};
    if (picture.value(kPictureUri).toString().isEmpty())
        return {};
    if (hasDarkKey())
        picture.insert(kPictureUriDark, readKey(kPictureUriDark));
    return QString::fromUtf8(QJsonDocument(picture).toJson(QJsonDocument::Compact));
}

std::optional<QString> GnomeDesktopBackground::showVideoStill(const QString& stillPath,
                                                              const QList<Displays::Screen>& videoScreens,
                                                              const QList<Displays::Screen>& allScreens)
{
    QMutexLocker lock(&m_composeMutex);
    QList<Displays::Screen> screens;
    for (const Displays::Screen& s : allScreens)
        if (s.hasArea())
            screens.append(s);
    if (screens.isEmpty() || videoScreens.isEmpty())
        return std::nullopt;
    QImage previous;
    // Unless a still or this object's own picture is on screen, the desktop picture is copied per
    // screen. m_sourcesFromDesktop marks that copy, so followScreens leaves it alone and
    // endVideoStill restores from kept instead of recomposing it.
    if (!m_stillShown && (!showsOwnPicture() || m_screenSources.isEmpty())) {
        // A picture the person chose elsewhere: what each screen shows of it.
        const QString currentPath = localPathOf(readKey(kPictureUri));
        const bool spanned = readKey(kPictureOptions) == kSpanned;
        m_screenSources.clear();
        m_awaySources.clear();
        for (const Displays::Screen& s : screens)
            m_screenSources.insert(s.number, spanned ? QString() : currentPath);
        m_sourcesFromDesktop = true;
        if (spanned)
            previous = shownSpannedPicture(bounds(screens));
    }
    // The still is put only into this local map. m_screenSources keeps the chosen pictures, so
    // endVideoStill and followScreens can bring them back.
    Sources sources = sourcesFor(screens);
    for (const Displays::Screen& s : videoScreens)
        sources.insert(s.number, stillPath);
    QString shown;
    // The still is the required source: an unreadable still fails the call instead of showing the
    // old picture.
    if (const std::optional<QString> error = showSources(sources, screens, m_stillFolder, previous, stillPath, &shown))
        return error;
    m_shownPath = shown;
    m_stillShown = true;
    m_layout = screens;
    saveState();
    removeComposedBut(m_stillFolder, shown);
    return std::nullopt;
}

std::optional<QString> GnomeDesktopBackground::endVideoStill(const QString& kept,
                                                             const QList<Displays::Screen>& allScreens)
{
    QMutexLocker lock(&m_composeMutex);
    const QString currentPath = localPathOf(readKey(kPictureUri));
    // A still of ours, also one a crash left behind.
    const bool still = (m_stillShown && currentPath == m_shownPath)
        || (!currentPath.isEmpty() && currentPath.startsWith(QDir(m_stillFolder).absolutePath() + QLatin1Char('/')));
    const auto done = [&] {
        m_stillShown = false;
        saveState();
        removeComposedBut(m_stillFolder, {});
    };
    // When the person has since chosen another picture, it stays; only the flag and the still
    // files are cleared.
    if (!still) {
        done();
        return std::nullopt;
    }
    QList<Displays::Screen> screens;
    for (const Displays::Screen& s : allScreens)
        if (s.hasArea())
            screens.append(s);
    if (!m_sourcesFromDesktop && !m_screenSources.isEmpty() && !screens.isEmpty()) {
        // The pictures chosen through this program, for the screens attached now.
        const Sources sources = sourcesFor(screens);
        // Recomposes only when every attached screen has a known picture; otherwise the picture
        // kept from before the video is restored.
        if (std::none_of(sources.cbegin(), sources.cend(), [](const QString& source) { return source.isEmpty(); })) {
            QString shown;
            if (const std::optional<QString> error = showSources(sources, screens, m_composeFolder, {}, {}, &shown))
                return error;
            m_shownPath = shown;
            keepSources(sources, screens);
            m_layout = screens;
            done();
            removeComposedBut(m_composeFolder, shown);
            return std::nullopt;
        }
    }
    const QJsonObject picture = QJsonDocument::fromJson(kept.toUtf8()).object();
    const QString uri = picture.value(kPictureUri).toString();
    if (uri.isEmpty()) {
        done();
        return QStringLiteral("the picture shown before the video is not known");
    }
    // A missing or empty picture-options value falls back to zoom, and a missing dark URI falls
    // back to the light one.
    const QString options = picture.value(kPictureOptions).toString(kZoom);
    if (const std::optional<QString> error
        = setUris(uri, options.isEmpty() ? kZoom : options, picture.value(kPictureUriDark).toString(uri)))
        return error;
    // The restored path becomes the shown path, but with the sources cleared, the next
    // composeAndSet reads its sources from the desktop.
    m_shownPath = localPathOf(uri);
    m_sourcesFromDesktop = false;
    m_screenSources.clear();
    m_awaySources.clear();
    m_layout.clear();
    done();
    return std::nullopt;
}

// Deletes the spanned-*.png files in the folder except the one whose full path equals kept. An
// empty kept removes them all. kept is built with the same QDir::filePath, so the comparison
// matches.
void GnomeDesktopBackground::removeComposedBut(const QString& folder, const QString& kept) const
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({kComposedPrefix + QLatin1Char('*') + kComposedSuffix}, QDir::Files);
    for (const QString& name : names) {
        const QString file = dir.filePath(name);
        if (file != kept)
            QFile::remove(file);
    }
}

namespace {

// JSON object keys must be strings, so screen numbers are stored as decimal text.
QJsonObject sourcesObject(const QHash<quint32, QString>& sources)
{
    QJsonObject object;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        object.insert(QString::number(it.key()), it.value());
    return object;
}

// Entries whose key is not an unsigned number or whose value is not a string are skipped.
QHash<quint32, QString> sourcesFrom(const QJsonObject& object)
{
    QHash<quint32, QString> sources;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        bool ok = false;
        const uint number = it.key().toUInt(&ok);
        if (ok && it.value().isString())
            sources.insert(number, it.value().toString());
    }
    return sources;
}

} // namespace

QString GnomeDesktopBackground::stateFile() const
{
    return QDir(m_composeFolder).filePath(kStateFileName);
}

// Missing fields fall back to empty or false. A layout entry with missing numbers becomes screen 0
// or a zero rectangle, which only makes sameLayout differ and the picture be composed again.
void GnomeDesktopBackground::loadState()
{
    const RegularFileRead file = RegularFileRead::of(stateFile(), kStateFileLimit);
    if (!file.isRead())
        return;
    const QJsonObject state = QJsonDocument::fromJson(file.bytes).object();
    m_shownPath = state.value(QStringLiteral("shown")).toString();
    m_stillShown = state.value(QStringLiteral("still")).toBool();
    m_sourcesFromDesktop = state.value(QStringLiteral("fromDesktop")).toBool();
    m_screenSources = sourcesFrom(state.value(QStringLiteral("screens")).toObject());
    m_awaySources = sourcesFrom(state.value(QStringLiteral("away")).toObject());
    for (const QJsonValue& value : state.value(QStringLiteral("layout")).toArray()) {
        const QJsonObject entry = value.toObject();
        Displays::Screen screen;
        screen.number = quint32(entry.value(QStringLiteral("number")).toInteger());
        screen.geometry
            = QRect(entry.value(QStringLiteral("x")).toInt(), entry.value(QStringLiteral("y")).toInt(),
                    entry.value(QStringLiteral("width")).toInt(), entry.value(QStringLiteral("height")).toInt());
        m_layout.append(screen);
    }
}

void GnomeDesktopBackground::saveState() const
{
    QJsonArray layout;
    for (const Displays::Screen& s : m_layout)
        layout.append(QJsonObject{{QStringLiteral("number"), qint64(s.number)},
                                  {QStringLiteral("x"), s.geometry.x()},
                                  {QStringLiteral("y"), s.geometry.y()},
                                  {QStringLiteral("width"), s.geometry.width()},
                                  {QStringLiteral("height"), s.geometry.height()}});
    const QJsonObject state{{QStringLiteral("shown"), m_shownPath},
                            {QStringLiteral("still"), m_stillShown},
                            {QStringLiteral("fromDesktop"), m_sourcesFromDesktop},
                            {QStringLiteral("screens"), sourcesObject(m_screenSources)},
                            {QStringLiteral("away"), sourcesObject(m_awaySources)},
                            {QStringLiteral("layout"), layout}};
    // A failed write is only logged; the in-memory state stays current for the rest of the run.
    if (const std::optional<FileProblem> problem
        = CheckedFileWrite::replace(stateFile(), QJsonDocument(state).toJson(QJsonDocument::Compact)))
        qCWarning(lcPlatform).noquote() << QStringLiteral("Cannot keep the pictures of the screens: ")
                + problem->systemText();
}

} // namespace muralis
