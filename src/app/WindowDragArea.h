#pragma once

#include <QWidget>

namespace muralis {

// An invisible strip that moves its window when dragged, like a title bar.
class WindowDragArea final : public QWidget {
    Q_OBJECT
public:
    explicit WindowDragArea(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint m_pressOffset;
    bool m_manualDrag = false;
};

} // namespace muralis
