#pragma once

// Small media files made with ffmpeg at test time.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace muralis::test {

// Runs ffmpeg with `arguments` (inputs, filters and codecs) writing `path`; false
// when ffmpeg is missing or fails.
inline bool makeClip(const QString& path, const QStringList& arguments)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    process.start(ffmpeg,
                  QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments
                      + QStringList{path});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && QFile::exists(path);
}

// A 160x120 H.264 clip of ffmpeg's test pattern, `seconds` long at 25 frames per second.
inline bool makeTestPatternClip(const QString& path, double seconds)
{
    return makeClip(path,
                    {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds), QStringLiteral("-c:v"),
                     QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
}

// A clip of `seconds` that alternates between a red and a blue picture of `size`
// every half second, at 25 frames per second.
inline bool makeRedBlueClip(const QString& path, const QString& size, double seconds)
{
    const QString half = QStringLiteral("s=%1:r=25:d=0.5").arg(size);
    const int halves = qMax(1, int(seconds * 2));
    QString filter;
    for (int i = 0; i < halves; ++i)
        filter += QStringLiteral("color=c=%1:%2[v%3];")
                      .arg(i % 2 ? QStringLiteral("blue") : QStringLiteral("red"), half)
                      .arg(i);
    for (int i = 0; i < halves; ++i)
        filter += QStringLiteral("[v%1]").arg(i);
    filter += QStringLiteral("concat=n=%1:v=1:a=0[out]").arg(halves);
    return makeClip(path,
                    {QStringLiteral("-filter_complex"), filter, QStringLiteral("-map"), QStringLiteral("[out]"),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p")});
}

} // namespace muralis::test
