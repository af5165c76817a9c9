/*
 * Builds the frame shared by the library preview sheets and drives their loading state and picture
 * drawing. The constructor lays out the header strip, the media area and a spinner; a subclass
 * fills a strip from makeBar and hands it to finishFrame, which also creates the close button that
 * showEvent needs, so finishFrame must run before the first show. The media area has no painting
 * of its own: the sheet's event filter re-centres the spinner on each resize and paints the dim
 * fill and the fitted picture. The first show places the close button and calls loadMedia;
 * showPicture then stores the image, ends loading and repaints the area.
 */
#include "screens/library/LibraryPreviewSheet.h"

#include "core/LocalizationManager.h"
#include "kit/AccessibleRole.h"
#include "kit/ActivitySpinner.h"
#include "kit/CloseButton.h"
#include "kit/Labels.h"
#include "kit/Palette.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace muralis {

namespace {

// Alpha of the black fill over the media area: 0.1 × 255 gives 25.
constexpr double kMediaDimming = 0.1;
constexpr qreal kLoadingTextSize = 13;
constexpr int kLoadingSpacing = 8;
constexpr qreal kCloseSymbolSize = 18;
constexpr int kTitleRoom = 160; // kept clear of the title for the close button

// A material strip behind the header and the bottom bar.
class MaterialBar final : public QWidget {
public:
    explicit MaterialBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    // Fills its whole rect with the ultra-thin material colour; the translucent background leaves
    // this fill as the only painting.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), materialColor(Material::UltraThin));
    }
};

} // namespace

LibraryPreviewSheet::LibraryPreviewSheet(const LibraryServices& services, const QString& name, int barPadding,
                                         QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    // The frame the window manager draws says what kind of window this is; the
    // sheet's own header names the file (the same name twice would be one too many).
    setWindowTitle(L(QStringLiteral("preview")));
    setAccessibleName(name);
    // A sheet over the window: a screen reader hears a dialog.
    AccessibleRole::set(this, QAccessible::Dialog);
    // Starts at 900 × 700 and shrinks to the primary screen's available area: a 1280 × 660 area
    // gives 900 × 660. Without a primary screen the full size stays.
    QSize size(Width, Height);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    setFixedSize(size);
    QPalette palette = this->palette();
    // Auto-fill paints this Window colour behind all children, giving the sheet its light ground.
    palette.setColor(QPalette::Window, QColor(0xf2, 0xf3, 0xf6));
    setPalette(palette);
    setAutoFillBackground(true);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto* header = new MaterialBar(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(barPadding, barPadding, barPadding, barPadding);
    m_title = makePlainLabel(QString(), Palette::font(HeadlineSize, QFont::DemiBold), Palette::primaryLabel(), header);
    m_title->setAlignment(Qt::AlignCenter);
    // At 900 wide the title gets at most 740 pixels before it is cut; the full name stays in the
    // tooltip.
    m_title->setText(QFontMetrics(m_title->font()).elidedText(name, Qt::ElideRight, size.width() - kTitleRoom));
    m_title->setToolTip(name);
    headerRow->addStretch(1);
    headerRow->addWidget(m_title);
    headerRow->addStretch(1);
    m_column->addWidget(header);

    m_mediaArea = new QWidget(this);
    m_mediaArea->setObjectName(QStringLiteral("previewMedia"));
    // The filter lets the sheet lay out and paint the media area without a widget class of its
    // own.
    m_mediaArea->installEventFilter(this);
    m_column->addWidget(m_mediaArea, 1);

    // Not in a layout: placeMediaChildren sets its geometry, so it floats centred over the painted
    // media.
    m_loadingView = new QWidget(m_mediaArea);
    auto* loading = new QVBoxLayout(m_loadingView);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(kLoadingSpacing);
    auto* spinner = new ActivitySpinner(m_loadingView);
    spinner->setScale(SpinnerScale);
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    // The text grows with the spinner: 13 × 1.2 gives 15.6.
    loading->addWidget(makePlainLabel(L(QStringLiteral("loading")), Palette::font(kLoadingTextSize * SpinnerScale),
                                      Palette::secondaryLabel(), m_loadingView),
                       0, Qt::AlignHCenter);
}

// Parented to the sheet; the caller fills it and passes it to finishFrame.
QWidget* LibraryPreviewSheet::makeBar()
{
    return new MaterialBar(this);
}

void LibraryPreviewSheet::finishFrame(QWidget* bottomBar)
{
    // Added after the header and media area, so it ends the column at the bottom.
    m_column->addWidget(bottomBar);
    CloseButton::Look look;
    look.size = CloseDiameter;
    look.symbolSize = kCloseSymbolSize;
    // Without a blur behind it the frosted circle stays light: a white cross would
    // vanish on it, so the cross takes the text colour.
    look.symbolColor = Palette::withOpacity(Palette::primaryLabel(), 0.8);
    look.fill = materialColor(Material::Thick);
    // The rim fades from alpha 127 to 25, half and a tenth of 255.
    look.rim = QColor(255, 255, 255, int(255 * 0.5));
    look.rimEnd = QColor(255, 255, 255, int(255 * 0.1));
    look.rimWidth = 2;
    look.shadows = {{QColor(0, 0, 0, int(255 * 0.2)), 24, 12}, {QColor(0, 0, 0, int(255 * 0.4)), 12, 6}};
    look.pressedSymbolOpacity = 0.7;
    // Not in any layout: showEvent sizes and places it by hand, and raise keeps it above the
    // header and media area added earlier.
    m_closeButton = new CloseButton(
        look, [this] { close(); }, this);
    m_closeButton->raise();
}

void LibraryPreviewSheet::setLoading(bool loading)
{
    m_isLoading = loading;
    updateState();
}

// The base only toggles the spinner; it is virtual so a subclass can show more state.
void LibraryPreviewSheet::updateState()
{
    m_loadingView->setVisible(m_isLoading);
}

void LibraryPreviewSheet::showPicture(const QImage& image)
{
    m_previewImage = image;
    setLoading(false);
    // Repaints only the media area, where paintMedia draws the new image.
    m_mediaArea->update();
}

QSize LibraryPreviewSheet::pictureBound() const
{
    // Example: a 900 × 560 area at a pixel ratio of 2 gives 1800 × 1120; an area not yet laid out
    // counts as 1 × 1 before scaling.
    return (QSizeF(std::max(m_mediaArea->width(), 1), std::max(m_mediaArea->height(), 1)) * devicePixelRatioF())
        .toSize();
}

void LibraryPreviewSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_closeButton->resize(m_closeButton->sizeHint());
    // In the trailing top corner: the left one in a right-to-left window.
    // The button keeps room around its circle for the shadow.
    const int room = (m_closeButton->width() - CloseDiameter) / 2;
    // If the hint were 92 wide, room is 24 and on a 900-wide left-to-right sheet the left edge is
    // 900 − 16 − 24 − 44 = 816, leaving the circle 16 from the right.
    const int closeLeft = isRightToLeft() ? CloseInset - room : width() - CloseInset - room - CloseDiameter;
    m_closeButton->move(closeLeft, CloseInset - room);
    m_closeButton->raise();
    placeMediaChildren();
    // m_appeared limits loadMedia to the first show; later shows only re-place the button and the
    // spinner.
    if (!m_appeared) {
        m_appeared = true;
        loadMedia();
    }
}

void LibraryPreviewSheet::closeEvent(QCloseEvent* event)
{
    // Playback stops before the base handling of the close.
    stopPlayback();
    QWidget::closeEvent(event);
}

void LibraryPreviewSheet::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the sheet; every other key goes to the base handler.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LibraryPreviewSheet::placeMediaChildren()
{
    const QRect area = m_mediaArea->rect();
    const QSize loading = m_loadingView->sizeHint();
    // Centres the spinner at its size hint: a 60 × 80 hint in a 900 × 560 area, whose center() is
    // (449, 279), lands at (419, 239).
    m_loadingView->setGeometry(QRect(area.center() - QPoint(loading.width() / 2, loading.height() / 2), loading));
}

bool LibraryPreviewSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Paint events arrive here while the area is being painted, so paintMedia may open a painter
    // on it; every event still goes on to the area.
    if (watched == m_mediaArea) {
        if (event->type() == QEvent::Resize)
            placeMediaChildren();
        else if (event->type() == QEvent::Paint)
            paintMedia();
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryPreviewSheet::paintMedia()
{
    QPainter painter(m_mediaArea);
    const QRect area = m_mediaArea->rect();
    painter.fillRect(area, QColor(0, 0, 0, int(255 * kMediaDimming)));
    // The dim fill is drawn even without a picture; showsPicture lets a subclass keep the picture
    // off the area.
    if (m_previewImage.isNull() || !showsPicture())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fitted whole into the area: letterboxed, never cropped.
    const QSizeF shown = m_previewImage.deviceIndependentSize().scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
    const QRectF target(area.x() + (area.width() - shown.width()) / 2.0,
                        area.y() + (area.height() - shown.height()) / 2.0, shown.width(), shown.height());
    painter.drawImage(target, m_previewImage);
}

} // namespace muralis
