#pragma once

#include "catalog/WallpaperItem.h"

#include <QDialog>
#include <QSize>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace muralis {

class SheetButton;

// The small sheet over the preview that asks for a width and a height in pixels,
// prefilled with the item's own size each time it opens. The download button is
// enabled while both fields hold whole numbers of at least 1 and, for a photo of a
// known size, no larger than the photo (nothing is blown up), which a line under the
// fields names, and while the preview has no reason against that size (it is the
// kept file's already), which a line tells; it hands the size on and closes the
// sheet. A line names the kept file that a download replaces. The texts typed are
// kept by the preview between openings (textsChanged).
class CustomResolutionView final : public QDialog {
    Q_OBJECT
public:
    static constexpr int Width = 300;
    static constexpr int Padding = 24;
    static constexpr int Spacing = 20;
    static constexpr int FieldsSpacing = 12;
    static constexpr int FieldWidth = 100;
    static constexpr qreal HeadlineSize = 15;
    static constexpr qreal CaptionSize = 11;

    using Download = std::function<void(qint64 width, qint64 height)>;
    // Why a size cannot be downloaded now, in the interface language; none when it can.
    using Refusal = std::function<std::optional<QString>(QSize size)>;

    CustomResolutionView(const WallpaperItem& wallpaper, const QString& customWidth, const QString& customHeight,
                         Download onDownload, Refusal refusal = {}, QWidget* parent = nullptr);

    // A whole base-10 number: an optional "+" or "-", then digits only, no blanks,
    // within the 64-bit range.
    static std::optional<qint64> parseWholeNumber(const QString& text);
    // Whether both texts are whole numbers of at least 1 and, with a `limit`, no
    // larger than it.
    static bool isAcceptableSize(const QString& width, const QString& height,
                                 std::optional<QSize> limit = std::nullopt);
    // The largest size the sheet accepts for its item: a photo's own size when known.
    std::optional<QSize> sizeLimit() const;

    // The sheet's appearance: the fields take the item's size.
    void prefillSize();
    // The download button: the size goes to the preview and the sheet closes.
    void confirmDownload();

    QLineEdit* widthField() const { return m_width; }
    QLineEdit* heightField() const { return m_height; }
    SheetButton* downloadButton() const { return m_download; }
    SheetButton* cancelButton() const { return m_cancel; }
    // The line that names the largest size accepted; none without a limit.
    QLabel* limitCaption() const { return m_limitCaption; }
    // The size of the item's file that a download replaces ("Replaces the 800×600
    // download" shows under the fields); none when nothing is kept.
    void setReplacedSize(std::optional<QSize> size);
    QLabel* replacesCaption() const { return m_replacesCaption; }
    // Asks again why the typed size cannot be downloaded (the library changed).
    void refreshRefusal();
    // The line that tells why the typed size cannot be downloaded (a field empty, not
    // a whole number from 1, past the largest size, or the preview's refusal); hidden
    // when it can. The fields carry the same words as their description.
    QLabel* refusalCaption() const { return m_refusalCaption; }

signals:
    void textsChanged(const QString& width, const QString& height);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateDownloadButton();

    // The typed size, when it is one the sheet accepts.
    std::optional<QSize> typedSize() const;
    // Why the typed texts are no size the sheet accepts; nothing when they are one.
    std::optional<QString> typingProblem() const;

    WallpaperItem m_wallpaper;
    Download m_onDownload;
    Refusal m_refusal;
    QLabel* m_replacesCaption = nullptr;
    QLabel* m_refusalCaption = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    SheetButton* m_download = nullptr;
    SheetButton* m_cancel = nullptr;
    QLabel* m_limitCaption = nullptr;
    QString m_limitText; // "At most 3840×2560", with a limit
};

} // namespace muralis
