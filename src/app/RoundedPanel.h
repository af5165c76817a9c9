#pragma once

#include "kit/Palette.h"

#include <QPointer>
#include <QWidget>

namespace muralis {

class GradientAnimationBackground;

// A frosted panel with rounded corners that clips what it holds to its shape:
// its corners are painted over with the window's background, so a page that
// scrolls under a corner never pokes out.
class RoundedPanel final : public QWidget {
    Q_OBJECT
public:
    RoundedPanel(qreal radius, Material material, GradientAnimationBackground* background, QWidget* parent = nullptr);

    // Replaces the panel's content; the panel owns it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal m_radius;
    Material m_material;
    QPointer<GradientAnimationBackground> m_background;
    QWidget* m_content = nullptr;
    QWidget* m_corners = nullptr;
};

} // namespace muralis
