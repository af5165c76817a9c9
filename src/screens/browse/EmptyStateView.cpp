#include "screens/browse/EmptyStateView.h"

#include "core/LocalizationManager.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace muralis {

namespace {
constexpr qreal kEmptySymbolSize = 56;
constexpr qreal TitleSize = 20;
constexpr qreal kEmptyMessageSize = 16;
constexpr int TextMaxWidth = 460;

// Shows `text` on one line, or wrapped at TextMaxWidth when it is wider, and sizes
// the label to hold all of it.
void setFittedText(QLabel* label, const QString& text)
{
    label->setText(text);
    const int natural = label->fontMetrics().horizontalAdvance(text) + 2;
    const int width = std::min(natural, TextMaxWidth);
    label->setWordWrap(natural > TextMaxWidth);
    label->setFixedWidth(width);
    label->setFixedHeight(label->wordWrap() ? label->heightForWidth(width) : label->sizeHint().height());
}
} // namespace

EmptyStateView::EmptyStateView(QWidget* parent) : StatusCard(parent)
{
    contentLayout()->addWidget(
        new SymbolView(QStringLiteral("photo.on.rectangle"), kEmptySymbolSize, Palette::secondaryLabel(), card()), 0,
        Qt::AlignHCenter);
    m_title = makePlainLabel(QString(), Palette::font(TitleSize, QFont::DemiBold), Palette::primaryLabel(), card());
    m_title->setAlignment(Qt::AlignCenter);
    contentLayout()->addWidget(m_title, 0, Qt::AlignHCenter);
    m_message = makePlainLabel(QString(), Palette::font(kEmptyMessageSize), Palette::secondaryLabel(), card());
    m_message->setAlignment(Qt::AlignCenter);
    contentLayout()->addWidget(m_message, 0, Qt::AlignHCenter);
    showWaiting();
}

void EmptyStateView::showWaiting()
{
    setFittedText(m_title, L(QStringLiteral("loading_wallpapers")));
    setFittedText(m_message, L(QStringLiteral("loading_please_wait")));
    refitCard();
}

void EmptyStateView::showNoResults(const QString& query)
{
    // The words are the user's: plain text, kept whole in a right-to-left sentence.
    // Without words of theirs (the page's own default search) no words are quoted.
    setFittedText(m_title,
                  query.trimmed().isEmpty()
                      ? L(QStringLiteral("no_results"))
                      : L(QStringLiteral("no_results_for")).replace(QStringLiteral("{query}"), isolatedValue(query)));
    setFittedText(m_message, L(QStringLiteral("no_results_hint")));
    refitCard();
}

void EmptyStateView::refitCard()
{
    // The card's size follows its texts at once: whoever places the card next asks
    // for its size before any layout event has run.
    contentLayout()->invalidate();
    card()->updateGeometry();
    updateGeometry();
}

QString EmptyStateView::title() const
{
    return m_title->text();
}

QString EmptyStateView::message() const
{
    return m_message->text();
}

} // namespace muralis
