#include "platform/GnomeDesktopBackground.h"

#include "platform/ExternalTool.h"
#include "platform/FileNames.h"
#include "platform/LogCategories.h"
#include "platform/PictureLimits.h"
#include "platform/Places.h"
#include "platform/ScaledPictureRead.h"
#include "platform/X11RootBackground.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutexLocker>
#include <QPainter>
#include <QUrl>

#include <cmath>

namespace muralis {
namespace {

const QString kTool = QStringLiteral("gsettings");
const QString kSchema = QStringLiteral("org.gnome.desktop.background");
const QString kPictureUri = QStringLiteral("picture-uri");
const QString kPictureUriDark = QStringLiteral("picture-uri-dark");
const QString kPictureOptions = QStringLiteral("picture-options");
const QString kZoom = QStringLiteral("zoom");       // one picture filling each monitor
const QString kSpanned = QStringLiteral("spanned"); // one picture across all monitors
const QString kComposeFolderName = QStringLiteral("SpannedWallpapers");
const QString kComposedPrefix = QStringLiteral("spanned-");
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
    if (path.isEmpty() || size.isEmpty())
        return {};
    const std::unique_ptr<QFile> file = PictureLimits::stoppableFile(path);
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    if (!PictureLimits::allows(reader, lcPlatform))
        return {};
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

GnomeDesktopBackground::GnomeDesktopBackground(QString composeFolder)
    : m_composeFolder(composeFolder.isEmpty() ? Places::child(Places::dataFolder(), kComposeFolderName)
                                              : std::move(composeFolder))
{}

QString GnomeDesktopBackground::gvariantString(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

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

QString GnomeDesktopBackground::readKey(const QString& key) const
{
    const ExternalTool::Result value = ExternalTool::run(kTool, {QStringLiteral("get"), kSchema, key});
    return value.ok() ? parseGVariantString(value.out) : QString();
}

std::optional<QString> GnomeDesktopBackground::setPicture(const QString& path, const QString& option)
{
    const QString value = gvariantString(fileUri(path));
    // The way of showing first: the picture then appears once, already placed.
    const ExternalTool::Result placed
        = ExternalTool::run(kTool, {QStringLiteral("set"), kSchema, kPictureOptions, gvariantString(option)});
    if (!placed.ok())
        return placed.failure(kTool);
    const ExternalTool::Result light = ExternalTool::run(kTool, {QStringLiteral("set"), kSchema, kPictureUri, value});
    if (!light.ok())
        return light.failure(kTool);
    if (hasDarkKey()) {
        const ExternalTool::Result dark
            = ExternalTool::run(kTool, {QStringLiteral("set"), kSchema, kPictureUriDark, value});
        if (!dark.ok())
            return dark.failure(kTool);
    }
    return std::nullopt;
}

std::optional<QString> GnomeDesktopBackground::setImage(const QString& path, const Displays::Screen& screen)
{
    return setImageAmong(path, screen, {screen});
}

std::optional<QString> GnomeDesktopBackground::setImageAmong(const QString& path, const Displays::Screen& screen,
                                                             const QList<Displays::Screen>& allScreens)
{
    QMutexLocker lock(&m_composeMutex);
    QList<Displays::Screen> others;
    for (const Displays::Screen& other : allScreens) {
        if (other.number != screen.number && other.hasArea())
            others.append(other);
    }
    if (others.isEmpty()) {
        if (const std::optional<QString> error = setPicture(path, kZoom))
            return error;
        m_composedPath.clear();
        m_screenSources.clear();
        removeComposedPicturesBut({});
        return std::nullopt;
    }
    return composeAndSet(path, screen, others + QList<Displays::Screen>{screen});
}

std::optional<QString> GnomeDesktopBackground::composeAndSet(const QString& path, const Displays::Screen& screen,
                                                             const QList<Displays::Screen>& screens)
{
    // What the screens show now: their parts of a spanned picture, or one picture each.
    const QString currentPath = localPathOf(readKey(kPictureUri));
    const bool spanned = readKey(kPictureOptions) == kSpanned;
    const bool ours = spanned && !m_composedPath.isEmpty() && currentPath == m_composedPath;

    QHash<quint32, QString> sources;
    for (const Displays::Screen& s : screens)
        sources.insert(s.number, ours ? m_screenSources.value(s.number) : spanned ? QString() : currentPath);
    sources.insert(screen.number, path);
    const bool allTheSame = std::all_of(screens.cbegin(), screens.cend(),
                                        [&](const Displays::Screen& s) { return sources.value(s.number) == path; });
    if (allTheSame) {
        if (const std::optional<QString> error = setPicture(path, kZoom))
            return error;
        m_composedPath.clear();
        m_screenSources.clear();
        removeComposedPicturesBut({});
        return std::nullopt;
    }

    QRect bounds;
    for (const Displays::Screen& s : screens)
        bounds = bounds.united(s.geometry);
    QImage previous;
    if (spanned && !currentPath.isEmpty()) {
        // GNOME stretches a spanned picture over the whole desktop.
        const std::unique_ptr<QFile> file = PictureLimits::stoppableFile(currentPath);
        QImageReader reader(file.get());
        reader.setAutoTransform(true);
        if (PictureLimits::allows(reader, lcPlatform))
            previous = readScaledPicture(reader);
        if (!previous.isNull() && previous.size() != bounds.size())
            previous = previous.scaled(bounds.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    QImage canvas(bounds.size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    for (const Displays::Screen& s : screens) {
        const QRect area = s.geometry.translated(-bounds.topLeft());
        if (s.number == screen.number) {
            const QImage picture = readFilling(path, area.size());
            if (picture.isNull())
                return QStringLiteral("cannot read the image ") + QFileInfo(path).fileName();
            painter.drawImage(area.topLeft(), picture);
        } else if (spanned) {
            if (!previous.isNull())
                painter.drawImage(area.topLeft(), previous.copy(area));
        } else {
            const QImage picture = readFilling(currentPath, area.size());
            if (!picture.isNull())
                painter.drawImage(area.topLeft(), picture);
        }
    }
    painter.end();

    // A new name each time: GNOME reloads a picture only when its address changes.
    if (!QDir().mkpath(m_composeFolder))
        return QStringLiteral("cannot create the folder ") + m_composeFolder;
    QString composed;
    for (qint64 stamp = QDateTime::currentMSecsSinceEpoch(); composed.isEmpty() || QFileInfo::exists(composed); ++stamp)
        composed = QDir(m_composeFolder).filePath(kComposedPrefix + QString::number(stamp) + kComposedSuffix);
    QImageWriter writer(composed, "png");
    writer.setQuality(kComposedPngQuality);
    if (!writer.write(canvas)) {
        QFile::remove(composed);
        return QStringLiteral("cannot write the picture for all screens: ") + writer.errorString();
    }
    if (const std::optional<QString> error = setPicture(composed, kSpanned)) {
        QFile::remove(composed);
        return error;
    }
    m_composedPath = composed;
    m_screenSources = sources;
    removeComposedPicturesBut(composed);
    return std::nullopt;
}

void GnomeDesktopBackground::removeComposedPicturesBut(const QString& kept) const
{
    const QDir folder(m_composeFolder);
    const QStringList names = folder.entryList({kComposedPrefix + QLatin1Char('*') + kComposedSuffix}, QDir::Files);
    for (const QString& name : names) {
        const QString file = folder.filePath(name);
        if (file != kept)
            QFile::remove(file);
    }
}

} // namespace muralis
