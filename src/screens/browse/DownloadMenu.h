#pragma once

#include "catalog/CatalogueRenditions.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace muralis {

class DownloadMenuRow;

// The preview's download menu: a line that names the kept download a new one would
// replace, one row per download resolution (checked when the kept file is that
// size), and for a photo a divider and the custom-size row. Rows light up
// under the pointer, keyed by resolution ("custom" for the last row); a click on a
// resolution that is not downloaded chooses it. With the keyboard the rows are a
// menu: the arrows, Home, End, Tab and Shift+Tab go round the rows and never leave
// them; Escape is the opener's to handle. A screen reader hears a menu of radio
// items: the kept download's row checked, described as downloaded, and each other
// row described by the download it would replace; choosing the kept row again says
// it is already downloaded.
class DownloadMenu final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal CornerRadius = 16;
    static constexpr qreal RimWidth = 1.5;
    static constexpr qreal ShadowRadius = 20;
    static constexpr qreal ShadowOffsetY = 10;
    static constexpr qreal ShadowOpacity = 0.3;
    static constexpr qreal NoteSize = 12;
    static constexpr const char* CustomKey = "custom";

    using Resolutions = QList<CatalogueRenditions::Resolution>;

    DownloadMenu(const Resolutions& resolutions, bool offersCustomSize, QWidget* parent = nullptr);

    // Marks the rows whose resolution `isDownloaded` says is held.
    void refresh(const std::function<bool(const CatalogueRenditions::Resolution& resolution)>& isDownloaded);
    // A line above the rows ("Replaces the 1620×2880 download"); none when empty. It
    // is also the description of every row but the kept one.
    void setNote(const QString& note);
    QString note() const;
    // The resolution a row offers (none for the custom row or a row not in the menu).
    std::optional<CatalogueRenditions::Resolution> resolution(const DownloadMenuRow* row) const;

    QList<DownloadMenuRow*> rows() const { return m_rows; }
    DownloadMenuRow* row(const QString& key) const;
    // None for a menu without a custom size.
    DownloadMenuRow* customRow() const { return m_custom; }
    // The hover state of each row by key; entries are kept once made.
    const QHash<QString, bool>& menuItemHoverStates() const { return m_hoverStates; }
    // The menu's own box inside the widget (the rest is room for its shadow).
    QRect menuRect() const;
    // The room around the menu box for the shadow.
    static int shadowMargin();

signals:
    void resolutionChosen(const QString& key);
    void customChosen();
    void hoverChanged(bool hovering);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rows the keyboard goes round, in order.
    QList<DownloadMenuRow*> choosableRows() const;
    void handleMenuRowHover(DownloadMenuRow* row, bool hovering);
    void describeRows();

    QLabel* m_note = nullptr;
    QList<DownloadMenuRow*> m_rows;
    Resolutions m_resolutions; // one for each of m_rows
    DownloadMenuRow* m_custom = nullptr;
    QHash<QString, bool> m_hoverStates;
};

} // namespace muralis
