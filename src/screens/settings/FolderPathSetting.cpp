/*
 * Builds a settings row that shows one folder's path and lets the user copy it; the local
 * wallpaper folder also gets a change button. path() picks the source by folder kind: the
 * downloads folder fixed at construction, or the settings' local folder, read fresh on each call.
 * refresh hands that path to a file-local PathView, which paints it elided in the middle. Only the
 * local folder connects refresh to a settings signal. copyPath puts the path on the clipboard,
 * counts a pending feedback that turns the copy icon into a green check, and asks the Scheduler to
 * restore the icon later.
 */
#include "screens/settings/FolderPathSetting.h"

#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/Announcement.h"
#include "kit/BorderedButton.h"
#include "kit/ClampedLabel.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "platform/Clipboard.h"
#include "screens/settings/SettingsRowFrame.h"
#include "screens/settings/SymbolButton.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>

namespace muralis {

namespace {

constexpr int kFolderPathSpacing = 8;
constexpr qreal kPathTextSize = 13;
constexpr int kPathPaddingX = 10;
constexpr int kPathPaddingY = 6;
constexpr qreal kPathRadius = 6;
constexpr qreal kCopySymbolSize = 12;
const QString kCopySymbol = QStringLiteral("doc.on.doc");
const QString kCopiedSymbol = QStringLiteral("checkmark");

// The path on a light rounded background, on one line, shortened in its middle.
class PathView final : public QWidget {
public:
    explicit PathView(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        // A fixed-pitch system font is used, its pixel size rounded from kPathTextSize.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(qRound(kPathTextSize));
        setFont(mono);
        // Expanding lets the view take the row's spare width, while its height stays at the size
        // hint.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setPath(const QString& path)
    {
        m_path = path;
        // The tooltip keeps the whole path readable when the painted one is shortened.
        setToolTip(path);
        // The size hint depends on the text, so the layout is told to ask again.
        updateGeometry();
        update();
    }
    QString path() const { return m_path; }
    // Eliding in the middle keeps both the start of the path and its last folder name; a view 300
    // px wide leaves 280 px for text.
    QString shownText() const { return fontMetrics().elidedText(m_path, Qt::ElideMiddle, width() - 2 * kPathPaddingX); }
    QSize sizeHint() const override
    {
        // The preferred width fits the whole path plus padding; Expanding lets the layout give
        // less, down to minimumSizeHint.
        return {fontMetrics().horizontalAdvance(m_path) + 2 * kPathPaddingX,
                fontMetrics().height() + 2 * kPathPaddingY};
    }
    // A minimum of 40 px, twice the horizontal padding, lets the line shrink far below the path's
    // length.
    QSize minimumSizeHint() const override { return {4 * kPathPaddingX, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A path reads left to right in every language: in a right-to-left text its
        // slashes would land at the wrong ends of its names.
        painter.setLayoutDirection(Qt::LeftToRight);
        painter.fillPath(Painting::roundedRect(rect(), kPathRadius),
                         Palette::withOpacity(Palette::secondaryLabel(), 0.1));
        painter.setPen(Palette::secondaryLabel());
        // The text drawn is the same elided string shownText returns, so shownPath reports what is
        // on screen.
        painter.drawText(rect().adjusted(kPathPaddingX, 0, -kPathPaddingX, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         shownText());
    }

private:
    QString m_path;
};

} // namespace

FolderPathSetting::FolderPathSetting(Folder folder, SettingsManager& settings, Scheduler& scheduler,
                                     Clipboard& clipboard, const QString& downloadsFolder, QWidget* parent)
    : QWidget(parent)
    , m_folder(folder)
    , m_downloadsFolder(downloadsFolder)
    , m_settings(settings)
    , m_scheduler(scheduler)
    , m_clipboard(clipboard)
{
    // This one flag decides the object name, the tooltip key, the folder title and whether a
    // change button exists.
    const bool download = folder == Folder::download;
    setObjectName(download ? QStringLiteral("DownloadPathSetting") : QStringLiteral("LocalWallpaperPathSetting"));
    setAttribute(Qt::WA_TranslucentBackground);
    QBoxLayout* stack = settingsRowFrame(this, RowStack::vertical, kFolderPathSpacing);
    stack->addWidget(settingsRowLabel(L(QStringLiteral("current_path")), this));

    auto* line = new QHBoxLayout;
    line->setSpacing(kFolderPathSpacing);
    m_pathView = new PathView(this);
    m_pathView->setObjectName(QStringLiteral("folderPath"));
    line->addWidget(m_pathView, 1);
    m_copyButton = new SymbolButton(
        kCopySymbol, kCopySymbolSize, Palette::secondaryLabel(), [this] { copyPath(); }, this);
    m_copyButton->setObjectName(QStringLiteral("copyPath"));
    m_copyButton->setToolTip(L(download ? QStringLiteral("copy_path") : QStringLiteral("copy")));
    // Two folders have these buttons: the names say which one.
    const QString folderTitle = L(download ? QStringLiteral("download_path") : QStringLiteral("local_wallpaper_path"));
    // The accessible name pairs the button's tooltip text with the folder's title.
    m_copyButton->setAccessibleName(labelledValue(m_copyButton->toolTip(), folderTitle));
    line->addWidget(m_copyButton);
    if (!download) {
        m_changeButton = new BorderedButton(L(QStringLiteral("edit")), BorderedButton::Prominence::prominent,
                                            BorderedButton::ControlSize::small, this);
        m_changeButton->setObjectName(QStringLiteral("changePath"));
        m_changeButton->setAccessibleName(labelledValue(m_changeButton->text(), folderTitle));
        connect(m_changeButton, &QAbstractButton::clicked, this, &FolderPathSetting::changePath);
        line->addWidget(m_changeButton);
        // Only the local folder's path can change after construction; the downloads path is fixed,
        // so it needs no signal.
        connect(&settings, &SettingsManager::localWallpaperPathChanged, this, &FolderPathSetting::refresh);
    }
    stack->addLayout(line);

    // m_pendingFeedback is still 0 here, so the plain copy symbol is set before the path.
    updateCopyButton();
    refresh();
}

QString FolderPathSetting::path() const
{
    return m_folder == Folder::download ? m_downloadsFolder : m_settings.localWallpaperFolder();
}

QString FolderPathSetting::shownPath() const
{
    // The cast holds because the constructor always creates m_pathView as a PathView.
    return static_cast<PathView*>(m_pathView)->shownText();
}

void FolderPathSetting::refresh()
{
    static_cast<PathView*>(m_pathView)->setPath(path());
}

void FolderPathSetting::copyPath()
{
    m_clipboard.setText(path());
    // The green check says it to the eye; a screen reader hears it.
    Announcement::announce(m_copyButton, L(QStringLiteral("path_copied")));
    // A count is kept rather than a flag. Two copies 1 s apart make it 2; the first timer fires at
    // 1.5 s, resets the count to 0 and restores the icon, and the second timer finds it at 0
    // already.
    ++m_pendingFeedback;
    updateCopyButton();
    // Each copy ends its own feedback; the icon returns when the first pending one ends.
    m_scheduler.runLater(CopiedFeedback, this, [this] {
        m_pendingFeedback = 0;
        updateCopyButton();
    });
}

void FolderPathSetting::changePath()
{
    // The panel is modal: this returns once the user chose or cancelled.
    if (m_folder == Folder::localWallpaper)
        m_settings.chooseLocalWallpaperPath();
}

void FolderPathSetting::updateCopyButton()
{
    // Any pending feedback shows the green check; a count of zero shows the copy symbol in the
    // secondary colour.
    const bool copied = m_pendingFeedback > 0;
    m_copyButton->setSymbol(copied ? kCopiedSymbol : kCopySymbol,
                            copied ? Palette::green() : Palette::secondaryLabel());
}

} // namespace muralis
