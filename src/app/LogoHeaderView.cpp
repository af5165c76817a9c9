#include "app/LogoHeaderView.h"

#include "core/LocalizationManager.h"
#include "kit/Labels.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace muralis {

namespace {

// The 48 x 48 icon: the bundled image clipped to a rounded square, or the accent symbol.
class HeaderIcon final : public QWidget {
public:
    explicit HeaderIcon(QWidget* parent) : QWidget(parent), m_image(LogoHeaderView::iconResource())
    {
        // Room for the image's small shadow.
        setFixedSize(LogoHeaderView::IconFrame + 8, LogoHeaderView::IconFrame + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF frame(4, 2, LogoHeaderView::IconFrame, LogoHeaderView::IconFrame);
        if (!m_image.isEmpty()) {
            Painting::paintShadow(painter, frame, LogoHeaderView::IconRadius, QColor(0, 0, 0, int(255 * 0.1)), 4,
                                  {0, 2});
            painter.setClipPath(Painting::roundedRect(frame, LogoHeaderView::IconRadius));
            const QPixmap image(m_image);
            const QSizeF fitted = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatio);
            painter.drawPixmap(QRectF(frame.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image,
                               QRectF(image.rect()));
            return;
        }
        SymbolIcon::paint(painter, frame, QStringLiteral("photo.on.rectangle"), LogoHeaderView::FallbackSymbolSize,
                          Palette::accent());
    }

private:
    QString m_image;
};

} // namespace

LogoHeaderView::LogoHeaderView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    // Contents sit inside the card, which sits inside the shadow's room.
    row->setContentsMargins(OuterPaddingX + PaddingX - 4, ShadowRoom + PaddingY - 2, OuterPaddingX + PaddingX,
                            ShadowRoom + PaddingY - 2);
    row->setSpacing(12 - 4);
    row->addWidget(new HeaderIcon(this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = makePlainLabel(joinedWords(L(QStringLiteral("app_title"))), Palette::font(TitleSize, QFont::DemiBold),
                                 Palette::primaryLabel(), this);
    title->setAccessibleName(L(QStringLiteral("app_title")));
    title->setWordWrap(true);
    title->setObjectName(QStringLiteral("headerTitle"));
    // The card keeps the sidebar's width: the title gives way, its size fitted to
    // the width left (fitTitle), never widening the card past the panel.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title = title;
    auto* subtitle = makePlainLabel(L(QStringLiteral("app_subtitle")), Palette::font(SubtitleSize),
                                    Palette::secondaryLabel(), this);
    subtitle->setWordWrap(true);
    subtitle->setObjectName(QStringLiteral("headerSubtitle"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
}

namespace {
// Whether `title` wrapped within `width` at `font` starts each new line after a
// space: Chinese or Japanese may break between any two characters, which would cut
// a word ("动态壁 / 纸").
bool titleBreaksBetweenWords(const QString& title, const QFont& font, int width)
{
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    bool betweenWords = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int start = line.textStart();
        betweenWords = betweenWords && (start == 0 || title.at(start - 1) == u' ');
    }
    layout.endLayout();
    return betweenWords;
}
} // namespace

QString LogoHeaderView::joinedWords(const QString& title)
{
    // A word joiner between two letters of Chinese or Japanese, where a line could
    // otherwise end ("ダイナミック壁紙" stays whole). Thai parts between its words.
    const auto unspaced = [](QChar c) {
        const QChar::Script script = c.script();
        return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
    };
    QString joined;
    for (qsizetype i = 0; i < title.size(); ++i) {
        joined += title.at(i);
        if (i + 1 < title.size() && !title.at(i).isSpace() && !title.at(i + 1).isSpace()
            && (unspaced(title.at(i)) || unspaced(title.at(i + 1))))
            joined += QChar(0x2060);
    }
    return joined;
}

int LogoHeaderView::fittedTitleSize(const QString& title, int width)
{
    // Words are parted by plain spaces; a no-break space holds a word together ("Hình nền động").
    const QStringList words = title.split(u' ', Qt::SkipEmptyParts);
    for (int size = qRound(TitleSize); size > qRound(SmallestTitleSize); --size) {
        const QFont font = Palette::font(size, QFont::DemiBold);
        const QFontMetricsF metrics(font);
        const bool fits = std::all_of(words.cbegin(), words.cend(),
                                      [&](const QString& word) { return metrics.horizontalAdvance(word) <= width; });
        if (fits && titleBreaksBetweenWords(title, font, width))
            return size;
    }
    return qRound(SmallestTitleSize);
}

void LogoHeaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitTitle();
}

void LogoHeaderView::fitTitle()
{
    if (!m_title || m_title->width() <= 0)
        return;
    const int size = fittedTitleSize(m_title->text(), m_title->width());
    if (m_title->font().pixelSize() != size)
        m_title->setFont(Palette::font(size, QFont::DemiBold));
}

QString LogoHeaderView::iconResource()
{
    for (const QString& path : {QStringLiteral(":/images/icon.png"), QStringLiteral(":/images/icon.svg")}) {
        if (QFile::exists(path))
            return path;
    }
    return {};
}

QRectF LogoHeaderView::cardRect() const
{
    return QRectF(rect()).adjusted(OuterPaddingX, ShadowRoom, -OuterPaddingX, -ShadowRoom);
}

void LogoHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    Painting::paintShadow(painter, card, CardRadius, QColor(0, 0, 0, int(255 * 0.1)), ShadowRadius, {0, ShadowOffsetY});
    painter.fillPath(Painting::roundedRect(card, CardRadius), materialColor(Material::Regular));
}

} // namespace muralis
