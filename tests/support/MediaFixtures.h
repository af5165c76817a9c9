#pragma once

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace muralis::test {

// Pictures and clips written at test time into a folder the test owns. The clips
// come from ffmpeg; each maker returns false when ffmpeg is missing or fails.
class MediaFixtures {
public:
    static bool hasFfmpeg();
    // Runs ffmpeg with `arguments` followed by `output`.
    static bool ffmpeg(const QStringList& arguments, const QString& output);

    // An H.264 clip of `size`, one second per colour of `colors`, with silent
    // sound when `withSound`; `rotation` (degrees) is stored as the stream's
    // display rotation, the picture itself stays as stored. A key frame every
    // `keyInterval` frames (25 a second) when given, else only at the start.
    static bool colourClip(const QString& path, const QList<QColor>& colors, QSize size = QSize(160, 90),
                           bool withSound = false, int rotation = 0, int keyInterval = 0);
    // Stores a display rotation of `degrees` (90, 180, 270) in the first track of an
    // MP4 or QuickTime file, the picture staying as stored.
    static bool rotateFirstTrack(const QString& path, int degrees);
    // A clip of the moving test picture, `seconds` long.
    static bool testClip(const QString& path, QSize size = QSize(320, 180), double seconds = 1.0);
    // AAC sound only, in an MP4 container.
    static bool soundOnly(const QString& path, double seconds = 1.0);
    // A picture of one colour in the format of `format` ("JPEG", "PNG", ...).
    static bool picture(const QString& path, QSize size, QColor color = QColor(0x2a, 0x7a, 0x8c),
                        const char* format = nullptr);
    // A file holding `bytes`.
    static bool file(const QString& path, const QByteArray& bytes);
    // Removes the file at `path` by its bytes: Qt's own removal (a QTemporaryDir's
    // too) does not see a name that is not valid UTF-8.
    static void remove(const QString& path);
};

} // namespace muralis::test
