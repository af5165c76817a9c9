#pragma once

#include <QHash>

#include "engine/VideoWallpaperBackend.h"

#include <QList>

namespace muralis {

// A player whose loading status the test sets by hand; it records what it was told.
// Like the real one, it loops by itself, plays only once ready, and a released
// player plays nothing and reports nothing more.
class FakeWallpaperPlayer final : public WallpaperPlayer {
public:
    explicit FakeWallpaperPlayer(QString path) : filePath(std::move(path)) {}

    Status status() const override { return m_status; }
    QString errorString() const override { return error; }
    void play() override
    {
        ++playCount;
        playing = true;
    }
    void pause() override { playing = false; }
    bool isPlaying() const override { return playing && !released && m_status == Status::ready; }
    void release() override
    {
        released = true;
        playing = false;
        if (m_status == Status::ready)
            m_status = Status::notReady;
    }
    void setVolume(float v) override { m_volume = v; }
    float volume() const override { return m_volume; }

    // Changes the status; `announce` false changes it without telling anyone.
    void setStatus(Status status, bool announce = true)
    {
        if (released)
            return;
        m_status = status;
        if (announce)
            emit statusChanged();
    }
    void runOutOfFrames()
    {
        if (!released)
            emit ranOutOfFrames();
    }

    QString filePath;
    QString error;
    bool playing = false;
    bool released = false;
    int playCount = 0;

private:
    Status m_status = Status::notReady;
    float m_volume = 1.0f;
};

// What became of one window; outlives the window itself.
struct FakeWindowRecord {
    Displays::Screen screen;
    WallpaperPlayer* player = nullptr;
    bool closed = false;
    bool destroyed = false;
    QString error; // why the window shows no video; empty when it shows it
    bool followsPosition = false;
    bool coversIcons = false;
};

class FakeWallpaperWindow final : public WallpaperWindow {
public:
    explicit FakeWallpaperWindow(std::shared_ptr<FakeWindowRecord> record) : m_record(std::move(record)) {}
    ~FakeWallpaperWindow() override { m_record->destroyed = true; }
    void close() override { m_record->closed = true; }
    QString errorString() const override { return m_record->error; }
    bool followsScreenPosition() const override { return m_record->followsPosition; }
    bool coversDesktopIcons() const override { return m_record->coversIcons; }

private:
    std::shared_ptr<FakeWindowRecord> m_record;
};

// Hands out fake players and windows and keeps them for the test to look at.
// `initialStatus` lets players be ready (or failed) as soon as they are made.
class FakeVideoWallpaperBackend final : public VideoWallpaperBackend {
public:
    QString unavailableReason() const override { return unavailable; }
    std::shared_ptr<WallpaperPlayer> createPlayer(const QString& filePath) override
    {
        auto player = std::make_shared<FakeWallpaperPlayer>(filePath);
        player->setStatus(initialStatus, false);
        players.append(player);
        return player;
    }
    std::unique_ptr<WallpaperWindow> createWindow(const Displays::Screen& screen, WallpaperPlayer& player) override
    {
        auto record = std::make_shared<FakeWindowRecord>();
        record->screen = screen;
        record->player = &player;
        record->error = windowErrors.value(screen.number);
        record->followsPosition = windowsFollowPosition;
        record->coversIcons = windowsCoverIcons;
        windows.append(record);
        return std::make_unique<FakeWallpaperWindow>(record);
    }

    FakeWallpaperPlayer* player(int i) const { return players.at(i).get(); }

    WallpaperPlayer::Status initialStatus = WallpaperPlayer::Status::notReady;
    QString unavailable;                                 // non-empty: this desktop has no way to show a video
    QHash<quint32, QString> windowErrors;                // by display number: windows there cannot show the video
    bool windowsFollowPosition = false;                  // windows stay on their output wherever it moves
    bool windowsCoverIcons = false;                      // windows sit over a desktop that draws its icons
    QList<std::shared_ptr<FakeWallpaperPlayer>> players; // every player made, kept alive for the test
    QList<std::shared_ptr<FakeWindowRecord>> windows;    // every window made
};

} // namespace muralis
