#pragma once

#include "app/components/Palette.h"

#include <QWidget>

namespace muralis {

// A window material as a view: it fills whatever room its parent gives it.
class VisualEffectView final : public QWidget {
    Q_OBJECT
public:
    enum class BlendingMode {
        BehindWindow,
        WithinWindow,
    };

    VisualEffectView(Material material, BlendingMode blendingMode, QWidget* parent = nullptr);

    void setMaterial(Material material);
    Material material() const { return m_material; }
    void setBlendingMode(BlendingMode mode);
    BlendingMode blendingMode() const { return m_blendingMode; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Material m_material;
    BlendingMode m_blendingMode;
};

} // namespace muralis
