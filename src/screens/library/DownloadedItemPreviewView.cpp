/*
 * Shows one downloaded file in a preview sheet, or an error panel in its place. The constructor
 * builds the error view and a footer tip, then calls `updateState` once for the first layout.
 * `loadMedia` checks the file off the GUI thread, and for a picture also decodes it there; for a
 * video it probes the file. It hands a `Checked` to `handleChecked` on the GUI side, which shows
 * the picture, calls `showError`, or starts `loadVideo`. `updateState` derives every child's
 * visibility from `m_hasError` and the loading flag. `stopPlayback` tears down the player and its
 * view, and the destructor calls it too.
 */
#include "screens/library/DownloadedItemPreviewView.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/LibraryStore.h"
#include "catalog/ShownTitle.h"
#include "core/LocalizationManager.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"
#include "kit/VideoPlayerView.h"
#include "platform/MediaProbe.h"
#include "platform/Scheduler.h"
#include "screens/library/FileErrorButton.h"
#include "screens/library/LibraryActions.h"
#include "screens/library/LibraryServices.h"
#include "screens/library/LibraryThumbnails.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace muralis {

namespace {

constexpr qreal kErrorSymbolSize = 64;
constexpr qreal kErrorTitleSize = 17;
constexpr qreal kErrorMessageSize = 13;
constexpr qreal kFooterTextSize = 11;
constexpr int kErrorSpacing = 24;
constexpr int kErrorTextSpacing = 8;
constexpr int kErrorMessagePadding = 40;
constexpr int kErrorButtonSpacing = 16;
constexpr int kFooterPaddingY = 8;

} // namespace

// What the worker found: the file's status and, for a file that is there, the
// decoded picture or whether the video holds a playable video.
struct DownloadedItemPreviewView::Checked {
    // Defaults to missing until the worker overwrites it with the real check.
    DownloadedFileStatus status = DownloadedFileStatus::missing;
    QImage image;
    // Set only for a ready video whose probe found no video or could not read the file.
    bool brokenVideo = false;
    // The probe's error text, used only in the log line.
    QString detail;
};

DownloadedItemPreviewView::DownloadedItemPreviewView(const LibraryServices& services, const DownloadedItem& item,
                                                     QWidget* parent)
    : LibraryPreviewSheet(services, shownTitle(item.wallpaper), BarPadding, parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("downloadPreview"));
    m_errorView = buildErrorView();

    m_footer = makeBar();
    auto* footerRow = new QHBoxLayout(m_footer);
    // 12 pixels at the sides and 20 above and below; the stretches on both sides centre the tip.
    footerRow->setContentsMargins(BarPadding, BarPadding + kFooterPaddingY, BarPadding, BarPadding + kFooterPaddingY);
    footerRow->addStretch(1);
    footerRow->addWidget(makePlainLabel(L(QStringLiteral("tip_use_grid_button_to_set_wallpaper")),
                                        Palette::font(kFooterTextSize), Palette::secondaryLabel(), m_footer));
    footerRow->addStretch(1);
    finishFrame(m_footer);
    // Runs once with no error, so the footer shows and the error view and its actions stay hidden.
    updateState();
}

DownloadedItemPreviewView::~DownloadedItemPreviewView()
{
    // Lets go of the player before the sheet's widgets are destroyed.
    stopPlayback();
}

QWidget* DownloadedItemPreviewView::buildErrorView()
{
    // Parented to the media area so that `placeMediaChildren` can lay it over the whole of it.
    auto* view = new QWidget(mediaArea());
    view->setObjectName(QStringLiteral("fileErrorView"));
    view->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kErrorSpacing);
    // The stretches above and below centre the symbol, texts and buttons vertically.
    column->addStretch(1);
    column->addWidget(
        new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), kErrorSymbolSize, Palette::orange(), view), 0,
        Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(kErrorTextSpacing);
    auto* title = makePlainLabel(L(QStringLiteral("file_error")), Palette::font(kErrorTitleSize, QFont::DemiBold),
                                 Palette::primaryLabel(), view);
    title->setAlignment(Qt::AlignCenter);
    texts->addWidget(title);
    // Starts empty; `updateState` copies `m_errorMessage` into it.
    m_errorText = makePlainLabel(QString(), Palette::font(kErrorMessageSize), Palette::secondaryLabel(), view);
    m_errorText->setObjectName(QStringLiteral("fileErrorMessage"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    // 40 pixels on each side keep the wrapped message away from the edges.
    m_errorText->setContentsMargins(kErrorMessagePadding, 0, kErrorMessagePadding, 0);
    texts->addWidget(m_errorText);
    column->addLayout(texts);

    m_errorActions = new QWidget(view);
    auto* actions = new QHBoxLayout(m_errorActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(kErrorButtonSpacing);
    auto* remove = new FileErrorButton(QStringLiteral("trash.fill"), L(QStringLiteral("delete_file")),
                                       Palette::withOpacity(Palette::red(), 0.8), m_errorActions);
    remove->setObjectName(QStringLiteral("deleteFileButton"));
    connect(remove, &QAbstractButton::clicked, this, [this] { deleteFile(); });
    auto* again = new FileErrorButton(QStringLiteral("arrow.clockwise"), L(QStringLiteral("redownload")),
                                      Palette::withOpacity(Palette::blue(), 0.8), m_errorActions);
    again->setObjectName(QStringLiteral("redownloadButton"));
    connect(again, &QAbstractButton::clicked, this, [this] { redownload(); });
    actions->addStretch(1);
    actions->addWidget(remove);
    actions->addWidget(again);
    actions->addStretch(1);
    // Kept for the `deleteButton` and `redownloadButton` accessors.
    m_deleteButton = remove;
    m_redownloadButton = again;
    column->addWidget(m_errorActions);
    column->addStretch(1);
    return view;
}

void DownloadedItemPreviewView::loadMedia()
{
    // The path is the record's file-system path as it stands; nothing here reads it as a URL.
    const QString path = m_item.filePath;
    const bool video = m_item.wallpaper.isVideo;
    MediaProbe* probe = &m_services.mediaProbe;
    // The ratio, bound and probe are read on the GUI thread before the task starts, so the worker
    // reads no widget.
    const qreal ratio = devicePixelRatioF();
    const QSize bound = pictureBound();
    m_services.scheduler.runInBackground(
        this,
        [path, video, probe, bound, ratio] {
            Checked checked;
            checked.status = DownloadedFileStatuses::check(path);
            // A file that is not ready is neither decoded nor probed.
            if (checked.status != DownloadedFileStatus::ready)
                return checked;
            if (!video) {
                checked.image = LibraryThumbnails::decodeFitting(path, bound);
                // Tags the decoded image with the screen's ratio so it is drawn at device pixels
                // rather than scaled up.
                checked.image.setDevicePixelRatio(ratio);
                return checked;
            }
            // A file that was read and holds no video cannot play; a media stack
            // that cannot tell (a decoder missing here) gets its chance to play it.
            const MediaInfo info = probe->probe(path);
            // Any other probe outcome counts as playable and is left to the player.
            checked.brokenVideo
                = info.outcome == MediaInfo::Outcome::noVideo || info.outcome == MediaInfo::Outcome::unreadable;
            checked.detail = info.error;
            return checked;
        },
        [this](Checked checked) { handleChecked(checked); });
}

void DownloadedItemPreviewView::handleChecked(const Checked& checked)
{
    // Stored before the branches, so `fileStatus()` reports the check's result even when an error
    // is shown.
    m_status = checked.status;
    switch (checked.status) {
    case DownloadedFileStatus::ready:
        break;
    default:
        // Each status that is not ready maps to its localized message.
        showError(L(DownloadedFileStatuses::messageKey(checked.status)));
        return;
    }
    if (!m_item.wallpaper.isVideo) {
        // A ready picture that did not decode is reported as an unsupported format.
        if (checked.image.isNull()) {
            showError(L(QStringLiteral("unsupported_file_format")));
            return;
        }
        showPicture(checked.image);
        return;
    }
    if (checked.brokenVideo) {
        qCWarning(lcScreens).noquote() << "No playable video in" << quotedFileName(m_item.filePath) << "-"
                                       << checked.detail;
        showError(L(QStringLiteral("video_playback_error")));
        return;
    }
    loadVideo();
}

void DownloadedItemPreviewView::loadVideo()
{
    // `fromLocalFile` turns the path into a file URL, so characters such as "#" or "?" stay part
    // of the name.
    m_player = std::make_shared<VideoPlayer>(QUrl::fromLocalFile(m_item.filePath));
    m_video = new VideoPlayerView(m_services.scheduler, mediaArea());
    m_video->setObjectName(QStringLiteral("previewVideo"));
    // Lets clicks pass through to the sheet beneath.
    m_video->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_video->setPlayer(m_player);
    // The spinner stops at the first frame shown, not when playback starts.
    connect(m_video, &VideoPlayerView::hasFrameChanged, this, [this](bool shown) {
        if (shown)
            setLoading(false);
    });
    // A player error only stops the spinner and logs the reason; the error view is not shown.
    // Reports carrying `NoError` are ignored.
    connect(&m_player->mediaPlayer(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& reason) {
                if (error == QMediaPlayer::NoError)
                    return;
                qCWarning(lcScreens).noquote() << "The video does not play:" << reason;
                setLoading(false);
            });
    // Sizes the new view to the media area before it is shown.
    placeMediaChildren();
    m_video->show();
    m_player->play();
}

void DownloadedItemPreviewView::showError(const QString& message)
{
    m_hasError = true;
    // Kept for `updateState`, which writes it into the message label.
    m_errorMessage = message;
    setLoading(false);
}

void DownloadedItemPreviewView::updateState()
{
    // The loading view shows only while loading and with no error; the error view and its actions
    // come and go together, and the footer and video are hidden while they show.
    loadingView()->setVisible(isLoading() && !m_hasError);
    m_errorView->setVisible(m_hasError);
    m_errorText->setText(m_errorMessage);
    m_errorActions->setVisible(m_hasError);
    m_footer->setVisible(!m_hasError);
    if (m_video)
        m_video->setVisible(!m_hasError);
    placeMediaChildren();
}

void DownloadedItemPreviewView::stopPlayback()
{
    // With no player there is no video view to tear down either.
    if (!m_player)
        return;
    m_player->pause();
    if (m_video) {
        // Detaches the view from the player before the player is released. `deleteLater` defers
        // the view's destruction to the event loop, and nulling the pointer stops `updateState`
        // and `placeMediaChildren` from touching it.
        m_video->setPlayer(nullptr);
        m_video->hide();
        m_video->deleteLater();
        m_video = nullptr;
    }
    m_player.reset(); // its player stops and lets the file go
}

void DownloadedItemPreviewView::deleteFile()
{
    // The store removes the record at once and then its files (skipping those
    // already gone, and only inside its own folders), also when the file is missing.
    qCInfo(lcScreens).noquote() << "Deleting" << quotedFileName(m_item.fileName);
    m_services.library.deleteDownloadedItem(m_item);
    // The sheet closes right after the request, whatever the store does with it.
    close();
}

void DownloadedItemPreviewView::redownload()
{
    // The sheet closes once the download has been requested again.
    LibraryActions::redownload(m_services, m_item);
    close();
}

void DownloadedItemPreviewView::placeMediaChildren()
{
    // The base lays out its own children first; the error view and the video then take the whole
    // media area.
    LibraryPreviewSheet::placeMediaChildren();
    const QRect area = mediaArea()->rect();
    m_errorView->setGeometry(area);
    if (m_video)
        m_video->setGeometry(area);
}

} // namespace muralis
