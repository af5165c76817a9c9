#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QMimeData;

namespace muralis {

class FilePanels;

// A zone that takes files two ways: dropped on it from a file manager, or chosen
// in the file panel that a click on it opens (without blocking). Only local
// regular files whose extension is one of `extensions` are taken, each once; a
// drag that carries none of them is refused. All the files of one drop, or of one
// panel, reach `onFilesPicked` together, on the main thread.
class DragAndDropUploadView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 120;
    static constexpr qreal CornerRadius = 16;
    static constexpr qreal SymbolSize = 36;
    static constexpr qreal TextSize = 15;
    static constexpr int Spacing = 10;

    DragAndDropUploadView(std::function<void(const QList<QUrl>&)> onFilesPicked, QStringList extensions,
                          FilePanels& panels, QWidget* parent = nullptr);

    bool isDragging() const { return m_isDragging; }
    // The files of `mime` that the zone takes, in order, each once.
    QList<QUrl> acceptedUrls(const QMimeData* mime) const;
    // Opens the file panel for the accepted kinds.
    void openFilePicker();

    QSize sizeHint() const override { return QSize(400, Height); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setDragging(bool dragging);

    std::function<void(const QList<QUrl>&)> m_onFilesPicked;
    QStringList m_extensions; // lower case, without the dot
    FilePanels& m_panels;
    bool m_isDragging = false;
};

} // namespace muralis
