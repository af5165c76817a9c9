/*
 * A modal sheet that takes a width and a height as text and hands an accepted size to the Download
 * callback before closing. Every edit runs updateDownloadButton. It asks typedSize for an accepted
 * size. For such a size it asks the Refusal callback for a reason; otherwise typingProblem says
 * why the texts fail. That one reason sets the red caption, the fields' accessible descriptions
 * and whether the download button is enabled. confirmDownload repeats the checks before calling
 * back. Each show refills the fields with the item's size.
 */
#include "screens/browse/CustomResolutionView.h"

#include "core/LocalizationManager.h"
#include "kit/Announcement.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/SheetButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <limits>

namespace muralis {

namespace {

const QColor kSurface(0xf4, 0xf5, 0xf8);

} // namespace

CustomResolutionView::CustomResolutionView(const WallpaperItem& wallpaper, const QString& customWidth,
                                           const QString& customHeight, Download onDownload, Refusal refusal,
                                           QWidget* parent)
    : QDialog(parent)
    , m_wallpaper(wallpaper)
    , m_onDownload(std::move(onDownload))
    , m_refusal(std::move(refusal))
{
    setObjectName(QStringLiteral("customResolutionView"));
    setWindowTitle(L(QStringLiteral("custom_resolution")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Padding, Padding, Padding, Padding);
    column->setSpacing(Spacing);
    // As large as its content and no larger, 300 wide or wider when a language's texts
    // need it: a sheet the person does not resize, so the window manager draws no
    // resize strip under its buttons, and it follows the lines that come and go.
    column->setSizeConstraint(QLayout::SetFixedSize);
    QLabel* headline = makePlainLabel(L(QStringLiteral("custom_resolution")),
                                      Palette::font(HeadlineSize, QFont::DemiBold), Palette::primaryLabel(), this);
    headline->setAlignment(Qt::AlignHCenter);
    // The headline's minimum width sets the sheet's floor: 300 - 2 × 24 = 252 for the content,
    // plus the padding again.
    headline->setMinimumWidth(Width - 2 * Padding);
    column->addWidget(headline, 0, Qt::AlignHCenter);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(FieldsSpacing);
    auto* row = new QHBoxLayout;
    row->setSpacing(FieldsSpacing);
    // Stretches on both sides centre the fields and the × between them.
    row->addStretch(1);
    m_width = new QLineEdit(customWidth, this);
    m_width->setObjectName(QStringLiteral("widthField"));
    m_width->setPlaceholderText(L(QStringLiteral("width")));
    m_width->setAccessibleName(L(QStringLiteral("width")));
    m_width->setFixedWidth(FieldWidth);
    m_height = new QLineEdit(customHeight, this);
    m_height->setObjectName(QStringLiteral("heightField"));
    m_height->setPlaceholderText(L(QStringLiteral("height")));
    m_height->setAccessibleName(L(QStringLiteral("height")));
    m_height->setFixedWidth(FieldWidth);
    Palette::useFieldTextColours(m_width);
    Palette::useFieldTextColours(m_height);
    row->addWidget(m_width);
    row->addWidget(makePlainLabel(QStringLiteral("×"), Palette::font(HeadlineSize, QFont::DemiBold),
                                  Palette::primaryLabel(), this));
    row->addWidget(m_height);
    row->addStretch(1);
    fields->addLayout(row);
    QLabel* caption = makePlainLabel(L(QStringLiteral("enter_custom_resolution")), Palette::font(CaptionSize),
                                     Palette::secondaryLabel(), this);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignHCenter);
    fields->addWidget(caption);
    // Only a photo whose size is known gets a limit and its caption.
    if (const std::optional<QSize> limit = sizeLimit()) {
        // The largest size that can be asked for: the photo's own, width first in
        // every language (the marks keep a right-to-left sentence from turning it round).
        const QChar leftToRightMark(0x200E);
        const QString size = QString::number(limit->width()) + leftToRightMark + QChar(0x00D7) + leftToRightMark
            + QString::number(limit->height());
        // Kept for typingProblem and as the fields' description when there is no refusal.
        m_limitText = L(QStringLiteral("custom_size_at_most")).replace(QStringLiteral("{size}"), isolatedValue(size));
        m_limitCaption = makePlainLabel(m_limitText, Palette::font(CaptionSize), Palette::secondaryLabel(), this);
        m_limitCaption->setObjectName(QStringLiteral("sizeLimit"));
        m_limitCaption->setAlignment(Qt::AlignHCenter);
        fields->addWidget(m_limitCaption);
    }
    // Created empty and hidden; only setReplacedSize shows it.
    m_replacesCaption = makePlainLabel(QString(), Palette::font(CaptionSize), Palette::secondaryLabel(), this);
    m_replacesCaption->setObjectName(QStringLiteral("replacesCaption"));
    m_replacesCaption->setWordWrap(true);
    m_replacesCaption->setAlignment(Qt::AlignHCenter);
    m_replacesCaption->hide();
    fields->addWidget(m_replacesCaption);
    // Created empty and hidden; only updateDownloadButton fills and shows it.
    m_refusalCaption = makePlainLabel(QString(), Palette::font(CaptionSize, QFont::Medium),
                                      Palette::tintedText(Palette::red()), this);
    m_refusalCaption->setObjectName(QStringLiteral("refusalCaption"));
    m_refusalCaption->setWordWrap(true);
    m_refusalCaption->setAlignment(Qt::AlignHCenter);
    m_refusalCaption->hide();
    fields->addWidget(m_refusalCaption);
    column->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(FieldsSpacing);
    buttons->addStretch(1);
    m_cancel = new SheetButton(L(QStringLiteral("cancel")), SheetButton::Style::secondary, this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_download = new SheetButton(L(QStringLiteral("download_selected_size")), SheetButton::Style::primary, this);
    m_download->setObjectName(QStringLiteral("downloadButton"));
    // As default button it answers Enter, but only while enabled; the returnPressed handler below
    // covers the disabled case.
    m_download->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_download);
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_download, &QAbstractButton::clicked, this, &CustomResolutionView::confirmDownload);
    for (QLineEdit* field : {m_width, m_height}) {
        // textChanged also fires for programmatic setText, so prefilling re-evaluates too.
        // textsChanged lets the owner keep the texts.
        connect(field, &QLineEdit::textChanged, this, [this] {
            updateDownloadButton();
            emit textsChanged(m_width->text(), m_height->text());
        });
        // Enter on a size that cannot be downloaded presses no button: a screen
        // reader hears why, as the line under the fields shows it.
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (!m_download->isEnabled() && !m_refusalCaption->text().isEmpty())
                Announcement::announce(this, m_refusalCaption->text());
        });
    }
    // Sets the button and captions for the constructor's texts before any edit.
    updateDownloadButton();
}

std::optional<qint64> CustomResolutionView::parseWholeNumber(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // A single leading sign is allowed: "+5" gives 5, "-3" gives -3 (refused later as below 1),
    // and a lone "+" gives nothing.
    const qsizetype start = (text.front() == u'+' || text.front() == u'-') ? 1 : 0;
    if (start == text.size())
        return std::nullopt;
    // Every remaining character must be an ASCII digit, so blanks, separators and decimal points
    // fail before conversion.
    for (qsizetype i = start; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // ok is false past the 64-bit range, so "99999999999999999999" gives nothing.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool CustomResolutionView::isAcceptableSize(const QString& width, const QString& height, std::optional<QSize> limit)
{
    const std::optional<qint64> w = parseWholeNumber(width);
    const std::optional<qint64> h = parseWholeNumber(height);
    // Zero and negative sides are refused, as are texts that are not numbers.
    if (!w || !h || *w < 1 || *h < 1)
        return false;
    // Without a limit any positive size is accepted.
    return !limit || (*w <= limit->width() && *h <= limit->height());
}

std::optional<QSize> CustomResolutionView::sizeLimit() const
{
    // Videos, and photos whose width or height is below 1, get no limit.
    if (m_wallpaper.isVideo || m_wallpaper.width < 1 || m_wallpaper.height < 1)
        return std::nullopt;
    return QSize(int(m_wallpaper.width), int(m_wallpaper.height));
}

void CustomResolutionView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each opening replaces the fields' texts, including texts passed in or typed before, with the
    // item's size.
    prefillSize();
}

void CustomResolutionView::prefillSize()
{
    // An unknown size of 0 prefills "0", which typingProblem reports as not a whole number from 1.
    m_width->setText(QString::number(m_wallpaper.width));
    m_height->setText(QString::number(m_wallpaper.height));
}

std::optional<QSize> CustomResolutionView::typedSize() const
{
    if (!isAcceptableSize(m_width->text(), m_height->text(), sizeLimit()))
        return std::nullopt;
    // isAcceptableSize has already parsed both texts, so both optionals hold values.
    const qint64 width = *parseWholeNumber(m_width->text());
    const qint64 height = *parseWholeNumber(m_height->text());
    // Beyond what a picture can be, only a video's sheet (without a limit) gets here.
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return std::nullopt;
    return QSize(int(width), int(height));
}

void CustomResolutionView::setReplacedSize(std::optional<QSize> size)
{
    // Written width first with a ×, and isolated, so it reads the same inside a right-to-left
    // sentence.
    if (size)
        m_replacesCaption->setText(L(QStringLiteral("replaces_download"))
                                       .replace(QStringLiteral("{size}"),
                                                isolatedValue(QString::number(size->width()) + QChar(0x00D7)
                                                              + QString::number(size->height()))));
    // Without a size the caption only hides; its previous text stays.
    m_replacesCaption->setVisible(size.has_value());
}

void CustomResolutionView::refreshRefusal()
{
    // The Refusal callback may answer differently now, so the whole state is worked out again.
    updateDownloadButton();
}

std::optional<QString> CustomResolutionView::typingProblem() const
{
    // An empty field is checked first, so it gets the prompt rather than the whole-number message.
    if (m_width->text().isEmpty() || m_height->text().isEmpty())
        return L(QStringLiteral("enter_custom_resolution"));
    const std::optional<qint64> width = parseWholeNumber(m_width->text());
    const std::optional<qint64> height = parseWholeNumber(m_height->text());
    // A side beyond int counts as not a whole number, matching typedSize, which refuses it as
    // well.
    if (!width || !height || *width < 1 || *height < 1 || *width > std::numeric_limits<int>::max()
        || *height > std::numeric_limits<int>::max())
        return L(QStringLiteral("custom_size_whole_numbers"));
    // The limit caption's own words double as the reason, so both lines say the same.
    if (const std::optional<QSize> limit = sizeLimit(); limit && (*width > limit->width() || *height > limit->height()))
        return m_limitText;
    return std::nullopt;
}

void CustomResolutionView::updateDownloadButton()
{
    const std::optional<QSize> size = typedSize();
    // Refusal is asked only about accepted sizes. A missing callback means no refusal, and
    // rejected texts get their reason from typingProblem.
    const std::optional<QString> refusal = size ? (m_refusal ? m_refusal(*size) : std::nullopt) : typingProblem();
    m_refusalCaption->setText(refusal.value_or(QString()));
    m_refusalCaption->setVisible(refusal.has_value());
    // Read with the field, as the lines under it are seen with it: why the size
    // cannot be had, else the largest size there is.
    for (QLineEdit* field : {m_width, m_height})
        field->setAccessibleDescription(refusal.value_or(m_limitText));
    // Enabled only for an accepted size that nothing refuses.
    m_download->setEnabled(size && !refusal);
}

void CustomResolutionView::confirmDownload()
{
    const std::optional<QSize> size = typedSize();
    // Both checks run again here, since the library may have changed since the button was last
    // updated.
    if (!size || (m_refusal && m_refusal(*size)))
        return;
    if (m_onDownload)
        m_onDownload(size->width(), size->height());
    // Closes the sheet as accepted, with or without a callback to call.
    accept();
}

void CustomResolutionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole dialog is filled with one light surface and the base class paints nothing.
    painter.fillRect(rect(), kSurface);
}

} // namespace muralis
