#pragma once

#include <QWidget>

class QLabel;
class QSlider;

namespace muralis {

class SettingsManager;

// The volume of video wallpapers, 0 to 100 in whole steps: a heading with the
// value as a whole number, and a slider between a quiet and a loud speaker. Each
// new value the slider writes is saved once.
class DynamicWallpaperVolumeSetting final : public QWidget {
    Q_OBJECT
public:
    DynamicWallpaperVolumeSetting(SettingsManager& settings, QWidget* parent = nullptr);

    // The stored volume as shown: its whole part, within 0 to 100.
    static int shownVolume(double stored);

    QSlider* slider() const { return m_slider; }
    QLabel* valueLabel() const { return m_value; }

private:
    void refresh();

    SettingsManager& m_settings;
    QSlider* m_slider = nullptr;
    QLabel* m_value = nullptr;
};

} // namespace muralis
