#pragma once

#include "screens/settings/RoundedBox.h"

namespace muralis {

// One card of the about page: a title row with a coloured symbol over the card's
// content, on a frosted rounded panel with a light outline.
class AboutCardView final : public RoundedBox {
    Q_OBJECT
public:
    static constexpr int Spacing = 16;
    static constexpr int TitleSpacing = 12;
    static constexpr qreal SymbolSize = 20;
    static constexpr qreal TitleSize = 20;
    static constexpr int PaddingX = 24;
    static constexpr int PaddingY = 20;
    static constexpr qreal CornerRadius = 16;

    // Takes `content` over.
    AboutCardView(const QString& title, const QString& icon, const QColor& iconColor, QWidget* content,
                  QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QWidget* content() const { return m_content; }

private:
    QString m_title;
    QWidget* m_content;
};

} // namespace muralis
