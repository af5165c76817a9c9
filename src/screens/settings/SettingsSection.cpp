/*
 * Lays out a settings section as a column: a header with the title, its leading emoji split into a
 * label of its own, then one SettingsItemRow card per item, all PaddingX in from the sides. The
 * rows are kept in order so applySearch can show or hide each and then the section itself.
 */
#include "screens/settings/SettingsSection.h"

#include "kit/Labels.h"
#include "kit/Palette.h"
#include "screens/settings/SettingsItemRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace muralis {

SettingsSection::SettingsSection(const QString& title, const QList<SettingsItem>& items, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing);

    // A leading emoji is drawn from the colour emoji font where there is one; the
    // text font's own symbol for it would be a monochrome outline.
    QString emoji;
    QString text = title;
    const qsizetype space = title.indexOf(u' ');
    // Split only when the title opens with a non-letter, non-digit and has a space after it: "🖼️
    // Wallpaper" gives the emoji "🖼️" and the text "Wallpaper"; a title starting with a letter
    // stays whole.
    if (space > 0 && !title.at(0).isLetterOrNumber()) {
        emoji = title.left(space);
        text = title.mid(space + 1);
    }
    auto* header = new QHBoxLayout;
    header->setContentsMargins(PaddingX, 0, PaddingX, 0);
    header->setSpacing(6);
    if (!emoji.isEmpty()) {
        QFont emojiFont = Palette::font(TitleSize, QFont::DemiBold);
        // The emoji family first, the text font's family after it for any character it lacks.
        emojiFont.setFamilies({QStringLiteral("Noto Color Emoji"), emojiFont.family()});
        QLabel* symbol = makePlainLabel(emoji, emojiFont, Palette::primaryLabel(), this);
        symbol->setObjectName(QStringLiteral("settingsSectionEmoji"));
        header->addWidget(symbol);
    }
    m_titleLabel = makePlainLabel(text, Palette::font(TitleSize, QFont::DemiBold), Palette::primaryLabel(), this);
    m_titleLabel->setObjectName(QStringLiteral("settingsSectionTitle"));
    // Stretch 1, so the title takes the width left after the emoji.
    header->addWidget(m_titleLabel, 1);
    column->addLayout(header);

    auto* cards = new QVBoxLayout;
    cards->setContentsMargins(PaddingX, 0, PaddingX, 0);
    cards->setSpacing(CardSpacing);
    for (const SettingsItem& item : items) {
        auto* row = new SettingsItemRow(item, this);
        m_rows.append(row);
        cards->addWidget(row);
    }
    column->addLayout(cards);
}

int SettingsSection::applySearch(const QString& text)
{
    int shown = 0;
    for (SettingsItemRow* row : std::as_const(m_rows)) {
        // Each card decides its own match; the count feeds the section's visibility and the page's
        // total.
        const bool match = row->matches(text);
        row->setVisible(match);
        shown += match ? 1 : 0;
    }
    // An empty search shows every section, even one without cards.
    setVisible(text.trimmed().isEmpty() || shown > 0);
    return shown;
}

} // namespace muralis
