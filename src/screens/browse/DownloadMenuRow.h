#pragma once

#include <QAbstractButton>

namespace muralis {

// One row of the preview's download menu: a resolution's label, with a green check
// and grey text (and no highlight, and nothing to start) when that resolution is the
// download kept; or the custom-size row. A screen reader takes a resolution's row for
// a radio item of a menu, checked for the kept download, which the keyboard still
// reaches; the description says what the row keeps or replaces.
class DownloadMenuRow final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int PaddingX = 12;
    static constexpr int PaddingY = 8;
    static constexpr qreal CornerRadius = 8;
    static constexpr qreal TextSize = 14;
    static constexpr qreal CheckSize = 12;
    static constexpr qreal HighlightOpacity = 0.15;

    // `choice`: a resolution, checked while it is the download kept; the custom row is none.
    DownloadMenuRow(const QString& label, const QString& key, bool choice = true, QWidget* parent = nullptr);

    QString key() const { return m_key; }
    bool isDownloaded() const { return m_downloaded; }
    void setDownloaded(bool downloaded);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    QSize sizeHint() const override;

signals:
    void hoverChanged(bool hovering);

protected:
    // Only the library checks a row, by what it keeps: a press leaves it as it is.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_key;
    bool m_downloaded = false;
    bool m_highlighted = false;
};

} // namespace muralis
