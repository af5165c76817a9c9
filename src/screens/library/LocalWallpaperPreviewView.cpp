#include "screens/library/LocalWallpaperPreviewView.h"

#include "app/AppServices.h"
#include "app/components/ActivitySpinner.h"
#include "app/components/Labels.h"
#include "app/components/Palette.h"
#include "app/components/BorderedButton.h"
#include "core/LocalizationManager.h"
#include "platform/Scheduler.h"
#include "screens/library/LibraryActions.h"
#include "screens/library/LibraryThumbnails.h"
#include "screens/library/PreviewCloseButton.h"
#include "screens/library/PreviewVideoView.h"

#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace muralis {

namespace {

constexpr double kMediaDimming = 0.1;
constexpr qreal kLoadingTextSize = 13;

// A material strip behind the header and the action bar.
class MaterialBar final : public QWidget {
public:
    explicit MaterialBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), materialColor(Material::UltraThin));
    }
};

} // namespace

const QString LocalWallpaperPreviewView::missingVideoLine = QStringLiteral("视频文件不存在: ");

LocalWallpaperPreviewView::LocalWallpaperPreviewView(AppServices& services, const LocalWallpaperItem& wallpaper,
                                                     QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_wallpaper(wallpaper)
{
    setObjectName(QStringLiteral("localPreview"));
    setWindowTitle(wallpaper.name);
    QSize size(Width, Height);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    setFixedSize(size);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xf2, 0xf3, 0xf6));
    setPalette(palette);
    setAutoFillBackground(true);

    LocalizationManager& l = services.localization();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new MaterialBar(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(BarPadding, BarPadding, BarPadding, BarPadding);
    m_title = makePlainLabel(QString(), Palette::font(HeadlineSize, QFont::DemiBold), Palette::primaryLabel(), m_header);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setText(QFontMetrics(m_title->font()).elidedText(wallpaper.name, Qt::ElideRight, size.width() - 160));
    m_title->setToolTip(wallpaper.name);
    header->addStretch(1);
    header->addWidget(m_title);
    header->addStretch(1);
    column->addWidget(m_header);

    m_mediaArea = new QWidget(this);
    m_mediaArea->setObjectName(QStringLiteral("previewMedia"));
    m_mediaArea->installEventFilter(this);
    column->addWidget(m_mediaArea, 1);

    m_loadingView = new QWidget(m_mediaArea);
    auto* loading = new QVBoxLayout(m_loadingView);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    auto* spinner = new ActivitySpinner(m_loadingView);
    spinner->setScale(SpinnerScale);
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* loadingText = makePlainLabel(l.localizedString(QStringLiteral("loading")),
                                       Palette::font(kLoadingTextSize * SpinnerScale), Palette::secondaryLabel(),
                                       m_loadingView);
    loading->addWidget(loadingText, 0, Qt::AlignHCenter);

    auto* bar = new MaterialBar(this);
    auto* actions = new QHBoxLayout(bar);
    actions->setContentsMargins(BarPadding, BarPadding, BarPadding, BarPadding);
    actions->addStretch(1);
    m_setButton = new BorderedButton(l.localizedString(QStringLiteral("set_as_wallpaper")),
                                     BorderedButton::Prominence::prominent, BorderedButton::ControlSize::large, bar);
    connect(m_setButton, &QAbstractButton::clicked, this, [this] { setAsWallpaper(); });
    m_setButton->setObjectName(QStringLiteral("setAsWallpaperButton"));
    actions->addWidget(m_setButton);
    column->addWidget(bar);

    m_closeButton = new PreviewCloseButton([this] { close(); }, this);
    m_closeButton->raise();
    placeMediaChildren();
}

LocalWallpaperPreviewView::~LocalWallpaperPreviewView()
{
    cleanupPlayer();
}

void LocalWallpaperPreviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const QSize close = m_closeButton->sizeHint();
    m_closeButton->move(width() - CloseInset - PreviewCloseButton::ShadowRoom - PreviewCloseButton::Diameter,
                        CloseInset - PreviewCloseButton::ShadowRoom);
    m_closeButton->resize(close);
    m_closeButton->raise();
    if (!m_appeared) {
        m_appeared = true;
        handleAppear();
    }
}

void LocalWallpaperPreviewView::closeEvent(QCloseEvent* event)
{
    cleanupPlayer();
    QWidget::closeEvent(event);
}

void LocalWallpaperPreviewView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LocalWallpaperPreviewView::handleAppear()
{
    if (m_wallpaper.isVideo)
        setupVideoPlayer();
    else
        loadPreviewImage();
}

void LocalWallpaperPreviewView::setupVideoPlayer()
{
    if (!QFileInfo(m_wallpaper.imagePath).isFile()) {
        qInfo().noquote() << missingVideoLine + m_wallpaper.imagePath;
        setLoading(false);
        return;
    }
    m_video = new PreviewVideoView(m_services.scheduler(), m_mediaArea);
    m_video->setObjectName(QStringLiteral("previewVideo"));
    m_video->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_video, &PreviewVideoView::ready, this, [this] { setLoading(false); });
    connect(m_video, &PreviewVideoView::failed, this, [this](const QString& reason) {
        qInfo().noquote() << QStringLiteral("[LocalWallpaperPreview] The video does not play: ") + reason;
        setLoading(false);
    });
    placeMediaChildren();
    m_video->show();
    m_video->play(m_wallpaper.imagePath);
}

void LocalWallpaperPreviewView::loadPreviewImage()
{
    const QString path = m_wallpaper.imagePath;
    const qreal ratio = devicePixelRatioF();
    const QSize bound = (QSizeF(std::max(m_mediaArea->width(), 1), std::max(m_mediaArea->height(), 1)) * ratio).toSize();
    m_services.scheduler().runInBackground(
        this,
        [path, bound, ratio] {
            QImage image = LibraryThumbnails::decodeFitting(path, bound);
            image.setDevicePixelRatio(ratio);
            return image;
        },
        [this](QImage image) {
            m_previewImage = image;
            setLoading(false);
            m_mediaArea->update();
        });
}

void LocalWallpaperPreviewView::cleanupPlayer()
{
    if (!m_video)
        return;
    m_video->stop();
    m_video->hide();
    m_video->deleteLater();
    m_video = nullptr;
}

void LocalWallpaperPreviewView::setLoading(bool loading)
{
    m_isLoading = loading;
    m_loadingView->setVisible(loading);
}

void LocalWallpaperPreviewView::setAsWallpaper()
{
    // One request at a time: presses while one runs are ignored.
    if (m_settingWallpaper)
        return;
    m_settingWallpaper = true;
    m_setButton->setEnabled(false);
    m_setButton->setBusy(true);
    LibraryActions::setAsWallpaper(m_services, m_wallpaper.imagePath, this, [this](bool) {
        m_settingWallpaper = false;
        m_setButton->setBusy(false);
        m_setButton->setEnabled(true);
    });
}

void LocalWallpaperPreviewView::placeMediaChildren()
{
    const QRect area = m_mediaArea->rect();
    const QSize loading = m_loadingView->sizeHint();
    m_loadingView->setGeometry(QRect(area.center() - QPoint(loading.width() / 2, loading.height() / 2), loading));
    if (m_video)
        m_video->setGeometry(area);
}

bool LocalWallpaperPreviewView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mediaArea) {
        if (event->type() == QEvent::Resize)
            placeMediaChildren();
        else if (event->type() == QEvent::Paint)
            paintMedia();
    }
    return QWidget::eventFilter(watched, event);
}

void LocalWallpaperPreviewView::paintMedia()
{
    QPainter painter(m_mediaArea);
    const QRect area = m_mediaArea->rect();
    painter.fillRect(area, QColor(0, 0, 0, int(255 * kMediaDimming)));
    if (m_previewImage.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fitted whole into the area: letterboxed, never cropped.
    const QSizeF shown = m_previewImage.deviceIndependentSize().scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
    const QRectF target(area.x() + (area.width() - shown.width()) / 2.0, area.y() + (area.height() - shown.height()) / 2.0,
                        shown.width(), shown.height());
    painter.drawImage(target, m_previewImage);
}

} // namespace muralis
