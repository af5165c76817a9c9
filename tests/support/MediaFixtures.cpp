/*
 * Writes test media. Clips come from ffmpeg, run as a child process with quiet, overwriting
 * options, and still pictures are encoded in memory by Qt. colourClip builds a filter graph of
 * one-second colour segments and can then patch the written file's track header through
 * rotateFirstTrack. Files are opened and removed by the encoded bytes of their name, so a
 * fixture's name need not be valid UTF-8; picture writes through file for the same reason.
 */
#include "support/MediaFixtures.h"

#include "base/FileNames.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace muralis::test {

namespace {
// Real time allowed for one ffmpeg run; a run still going after it counts as a failure.
constexpr int kFfmpegTimeoutMs = 60000;
} // namespace

bool MediaFixtures::hasFfmpeg()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

bool MediaFixtures::ffmpeg(const QStringList& arguments, const QString& output)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (program.isEmpty())
        return false;
    QProcess process;
    process.start(program,
                  QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments
                      + QStringList{output});
    // Success needs four things: finishing within the limit, a normal exit, exit code 0, and the
    // output file existing afterwards.
    return process.waitForFinished(kFfmpegTimeoutMs) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0 && QFile::exists(output);
}

bool MediaFixtures::colourClip(const QString& path, const QList<QColor>& colors, QSize size, bool withSound,
                               int rotation, int keyInterval)
{
    QStringList arguments;
    QString graph;
    for (int i = 0; i < colors.size(); ++i) {
        // For red then blue at 160x90 the graph becomes
        // "color=c=0xff0000:s=160x90:r=25:d=1[c0];color=c=0x0000ff:s=160x90:r=25:d=1[c1];[c0][c1]concat=n=2:v=1:a=0[v]",
        // a two-second clip; mid(1) drops the '#' of name().
        graph += QStringLiteral("color=c=0x%1:s=%2x%3:r=25:d=1[c%4];")
                     .arg(colors.at(i).name().mid(1))
                     .arg(size.width())
                     .arg(size.height())
                     .arg(i);
    }
    for (int i = 0; i < colors.size(); ++i)
        graph += QStringLiteral("[c%1]").arg(i);
    graph += QStringLiteral("concat=n=%1:v=1:a=0[v]").arg(colors.size());
    // The silent source is the only input, so it is input 0 and is mapped as "0:a" below;
    // -shortest stops the endless silence at the video's end.
    if (withSound)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("anullsrc=r=44100:cl=mono");
    arguments << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[v]");
    if (withSound)
        arguments << QStringLiteral("-map") << QStringLiteral("0:a") << QStringLiteral("-c:a") << QStringLiteral("aac")
                  << QStringLiteral("-shortest");
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-pix_fmt")
              << QStringLiteral("yuv420p") << QStringLiteral("-t") << QString::number(colors.size());
    // A scene-cut threshold of 0 keeps the colour changes from adding key frames of their own, so
    // keys fall only every keyInterval frames.
    if (keyInterval > 0)
        arguments << QStringLiteral("-g") << QString::number(keyInterval) << QStringLiteral("-keyint_min")
                  << QString::number(keyInterval) << QStringLiteral("-sc_threshold") << QStringLiteral("0");
    // The rotation is patched into the file after ffmpeg has written it; a rotation of 0 skips the
    // patch.
    return ffmpeg(arguments, path) && (rotation == 0 || rotateFirstTrack(path, rotation));
}

bool MediaFixtures::rotateFirstTrack(const QString& path, int degrees)
{
    // The display matrix of the first track header ("tkhd"), 16.16 fixed point:
    // a b u / c d v / x y w. (This ffmpeg no longer writes it from a tag.)
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // The box begins 4 bytes before its type, at its 32-bit size, so the version byte at box + 8
    // directly follows the type.
    const qsizetype box = bytes.indexOf("tkhd") - 4;
    if (box < 0)
        return false;
    const int version = quint8(bytes.at(box + 8));
    // Version 1 headers hold their three time fields in 64 bits instead of 32, which puts the
    // matrix 12 bytes further on.
    const qsizetype matrix = box + (version == 1 ? 60 : 48);
    const qint32 one = 0x10000;
    qint32 a = one, b = 0, c = 0, d = one;
    // Brings any angle into 0..359, so -90 becomes 270; angles other than 90, 180 and 270 keep the
    // identity matrix.
    switch (((degrees % 360) + 360) % 360) {
    case 90:
        a = 0;
        b = one;
        c = -one;
        d = 0;
        break;
    case 180:
        a = -one;
        d = -one;
        break;
    case 270:
        a = 0;
        b = -one;
        c = one;
        d = 0;
        break;
    default:
        break;
    }
    const qint32 values[9] = {a, b, 0, c, d, 0, 0, 0, 0x40000000};
    // Each of the nine cells is written big-endian: -one (0xFFFF0000) becomes FF FF 00 00.
    for (int i = 0; i < 9; ++i) {
        const quint32 value = quint32(values[i]);
        for (int k = 0; k < 4; ++k)
            bytes[matrix + 4 * i + k] = char((value >> (24 - 8 * k)) & 0xff);
    }
    // The buffer keeps its length, so writing it back from the start changes only the matrix
    // bytes.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

bool MediaFixtures::testClip(const QString& path, QSize size, double seconds)
{
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc=size=%1x%2:rate=25").arg(size.width()).arg(size.height()),
                   QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                  path);
}

bool MediaFixtures::soundOnly(const QString& path, double seconds)
{
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), QStringLiteral("-c:a"),
                   QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("mp4")},
                  path);
}

bool MediaFixtures::picture(const QString& path, QSize size, QColor color, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    const QByteArray suffix = QFileInfo(path).suffix().toLatin1();
    // Without a format, the path's suffix names it: "shot.png" gives "png". Encoding into memory
    // first lets the bytes reach disk through file(), by the name's bytes.
    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, format ? format : suffix.constData())
        && file(path, encoded);
}

// Any failure, such as a missing file, is ignored.
void MediaFixtures::remove(const QString& path)
{
    ::unlink(FileNames::encodeName(path).constData());
}

bool MediaFixtures::file(const QString& path, const QByteArray& bytes)
{
    // By the name's bytes: a fixture's name need not be valid UTF-8.
    const int handle = ::open(FileNames::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (handle < 0)
        return false;
    QFile file;
    return file.open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) && file.write(bytes) == bytes.size();
}

} // namespace muralis::test
